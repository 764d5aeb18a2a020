// The debug manager: entry and exit hooks around traced operations. They have
// no effect; they mark where a debugging server could be told what runs.
#pragma once

#include <memory>
#include <string>

namespace vorelan {

inline constexpr const char* CONST_DEBUGSERVER_DEFAULT_IP = "127.0.0.1";
inline constexpr int CONST_DEBUGSERVER_DEFAULT_PORT = 1111;

class TDebugManager {
 public:
  // Keeps none of its arguments and opens no connection.
  TDebugManager(const std::string& ProgId, const std::string& DbgServIP, int DbgSrvPort);
  void DeclareBegin(const std::string& ProcName);
  void DeclareEnd(const std::string& ProcName);
};

// Created by the main window's start-up; absent before it.
extern std::unique_ptr<TDebugManager> DM;

}  // namespace vorelan
