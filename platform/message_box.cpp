/*
 * Writes the text by its length, so an embedded null doesn't cut it.
 */
#include "platform/message_box.h"

#include <cstdio>

namespace vorelan {

void ShowMessageOnStderr(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace vorelan
