// vorelan-server on Qt: the program (app/program/) on the Qt platform.
#include "app/program/program.h"
#include "app/qt/qt_server_platform.h"

int main(int argc, char** argv) {
  vorelan::TQtServerPlatform platform;
  return vorelan::RunProgram(argc, argv, platform);
}
