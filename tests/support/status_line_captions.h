// The status line's longest and most usual captions, which both ports'
// window tests show whole on one line. Header only.
#pragma once

#include <string>
#include <vector>

namespace vorelan::testing {

inline const std::vector<std::string>& StatusLineCaptions() {
  static const std::vector<std::string> captions = {
      "en écoute sur 0.0.0.0:7000 · 12 articles · 1 client · dernier enregistrement : aucun",
      "en attente du port 255.255.255.255:65535 · 4294967295 articles · 65536+ clients · "
      "dernier enregistrement : 15/12/2026 23:40:00",
      "en écoute sur 192.168.100.200:7000 · 2 articles · 0 clients · "
      "dernier enregistrement : 15/12/2026 23:40:00",
  };
  return captions;
}

}  // namespace vorelan::testing
