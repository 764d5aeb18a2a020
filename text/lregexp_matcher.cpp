#include "text/lregexp_matcher.h"

#include <re2/re2.h>

namespace vorelan {

namespace {

RE2::Options MatcherOptions() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_case_sensitive(true);
  // Values of the reference tables may hold line breaks; "contains" patterns
  // such as "^.*X.*$" must still see through them.
  options.set_dot_nl(true);
  // A bad pattern is an ordinary "no match", not something to print.
  options.set_log_errors(false);
  return options;
}

}  // namespace

TRegExpMatcher::TRegExpMatcher(const std::string& Pattern)
    : fRegExp(std::make_unique<re2::RE2>(Pattern, MatcherOptions())) {}

TRegExpMatcher::~TRegExpMatcher() = default;

bool TRegExpMatcher::Compiled() const { return fRegExp->ok(); }

bool TRegExpMatcher::Search(const std::string& Subject) const {
  if (!fRegExp->ok()) return false;
  return RE2::PartialMatch(Subject, *fRegExp);
}

}  // namespace vorelan
