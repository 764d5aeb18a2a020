// A table of typed checks for the text toolkit: each value, the type it is
// checked against, and whether CheckType must accept it.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "text/lstring_manager_unit.h"

namespace vorelan::testing {

struct TypeCase {
  std::string value;
  TTypesSimples type;
  bool expected;
};

inline void ExpectAll(std::initializer_list<TypeCase> cases) {
  for (const TypeCase& c : cases) {
    EXPECT_EQ(SM->CheckType(c.value, c.type), c.expected)
        << "\"" << c.value << "\" as type " << static_cast<int>(c.type);
  }
}

}  // namespace vorelan::testing
