// vorelan-server-gui: the program (app/program/) on Qt with its windows.
#include "app/program/program.h"
#include "app/qt/qt_server_platform.h"

int main(int argc, char** argv) {
  vorelan::TQtServerPlatform platform;
  return vorelan::RunProgram(argc, argv, platform);
}
