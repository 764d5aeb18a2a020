// vorelan-server: the program (app/program/) on Qt Core and Qt Network, with
// no windows; asked for windows on a display, it hands over to
// vorelan-server-gui.
#include "app/program/program.h"
#include "app/qt/qt_core_server_platform.h"

int main(int argc, char** argv) {
  vorelan::TQtCoreServerPlatform platform;
  return vorelan::RunProgram(argc, argv, platform);
}
