// The reference lists that some typed checks consult: countries, countries of
// the CFA franc zone, psychotropic and narcotic drugs. The toolkit opens no
// file itself; the program hands it a source of these lists once, at start-up.
// Without a source every look-up finds nothing.
#pragma once

#include <string>

namespace vorelan {

enum TReferenceList {
  rlPays = 0,
  rlPaysFCFA = 1,
  rlPsychotropes = 2,
  rlStupefiants = 3,
};
inline constexpr int TReferenceListCount = 4;
static_assert(TReferenceListCount == rlStupefiants + 1, "the count follows the last list");

class TReferenceLists {
 public:
  virtual ~TReferenceLists() = default;
  // True when AList holds an entry matched by APattern, a regular expression
  // the toolkit builds from the checked value.
  virtual bool Lists(TReferenceList AList, const std::string& APattern) = 0;
};

}  // namespace vorelan
