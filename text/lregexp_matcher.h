// One compiled regular expression, as the toolkit and the reference tables use
// it: bytes (Latin-1) rather than UTF-8 characters, case-sensitive, "^" and "$"
// only at the very start and end of the text, "." matching any byte. The
// matcher runs in time linear in the text whatever the pattern, so patterns
// built from outside values are safe to run.
#pragma once

#include <memory>
#include <string>

namespace re2 {
class RE2;
}

namespace vorelan {

class TRegExpMatcher {
 public:
  explicit TRegExpMatcher(const std::string& Pattern);
  ~TRegExpMatcher();
  TRegExpMatcher(const TRegExpMatcher&) = delete;
  TRegExpMatcher& operator=(const TRegExpMatcher&) = delete;

  // False when the pattern did not compile; such a matcher matches nothing.
  bool Compiled() const;
  // True when a match is found anywhere in Subject.
  bool Search(const std::string& Subject) const;

 private:
  std::unique_ptr<re2::RE2> fRegExp;
};

}  // namespace vorelan
