#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

Each folder is one layer and may include only the layers below it (its
library links only those). Qt headers belong to platform/qt and app/qt alone,
and the operating system's own headers to the door's implementations
(platform/os/posix, platform/os/windows) alone.

    check_layer_includes.py ROOT     checks the tree at ROOT
    check_layer_includes.py --self-test
                                     checks that a wrong-way include is caught
"""
import os
import re
import sys
import tempfile

# The layers each layer may include, itself included. The door to the
# operating system (platform/os) is below every layer; its implementations
# are included by none.
BELOW = {
    "platform/os": {"platform/os"},
    "platform/os/posix": {"platform/os", "platform/os/posix"},
    "platform/os/windows": {"platform/os", "platform/os/windows"},
    "platform": {"platform/os", "platform"},
    "log": {"platform/os", "platform", "log"},
    "base": {"platform/os", "platform", "log", "base"},
    "text": {"platform/os", "platform", "log", "base", "text"},
    "tables": {"platform/os", "platform", "log", "base", "text", "tables"},
    "store": {"platform/os", "platform", "log", "base", "text", "store"},
    "net": {"platform/os", "platform", "log", "base", "text", "net"},
    "app": {"platform/os", "platform", "log", "base", "text", "tables", "store", "net", "app"},
    "platform/qt": {"platform/os", "platform", "platform/qt"},
    "app/qt": {"platform/os", "platform", "log", "base", "text", "tables", "store", "net", "app",
               "platform/qt", "app/qt"},
    "tools": {"platform/os", "net", "tools"},
}
QT_LAYERS = {"platform/qt", "app/qt"}
OS_LAYERS = {"platform/os/posix", "platform/os/windows"}
# The operating system's own headers: POSIX, Linux, systemd and Windows ones.
# The standard library's headers (<cstdio>, <ctime>, <filesystem>) are not
# among them: they are the same everywhere.
SYSTEM_HEADER = re.compile(
    r"^(unistd|fcntl|poll|signal|netdb|dirent|pthread|dlfcn|termios|syslog|pwd|grp|spawn"
    r"|libgen|ifaddrs)\.h$"
    r"|^(sys|netinet|arpa|net|systemd|linux|asm|bits)/"
    r"|^csignal$"
    r"|^(windows|winsock2?|ws2tcpip|mswsock|iphlpapi|io|direct|process|shlobj|shellapi"
    r"|winbase|winuser|wincon|tchar)\.h$",
    re.IGNORECASE)
# Generated into the build folder; any layer may use it.
GENERATED = {"vorelan_version.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def layer_of(path):
    """The layer of a path relative to the root ("app/qt/x.h" -> "app/qt",
    "platform/os/posix/x.cpp" -> "platform/os/posix")."""
    parts = path.replace(os.sep, "/").split("/")[:-1]
    for depth in range(len(parts), 0, -1):
        folder = "/".join(parts[:depth])
        if folder in BELOW:
            return folder
    return None


def check_tree(root):
    faults = []
    for layer in BELOW:
        folder = os.path.join(root, layer)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if not (os.path.isfile(path) and name.endswith((".h", ".cpp"))):
                continue
            rel = os.path.relpath(path, root)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    quote, target = m.groups()
                    where = "%s:%d: " % (rel, number)
                    if quote == "<":
                        if re.match(r"Q[A-Za-z]", target) and layer not in QT_LAYERS:
                            faults.append(where + "Qt header <%s> outside platform/qt and app/qt" % target)
                        if SYSTEM_HEADER.search(target) and layer not in OS_LAYERS:
                            faults.append(where + "system header <%s> outside platform/os/posix and "
                                          "platform/os/windows" % target)
                        continue
                    if target in GENERATED:
                        continue
                    included = layer_of(target)
                    if included is None:
                        faults.append(where + '"%s" is not a header of any layer' % target)
                    elif included not in BELOW[layer]:
                        faults.append(where + '%s includes "%s", a header of %s, which is not below it'
                                      % (layer, target, included))
    return faults


def self_test():
    with tempfile.TemporaryDirectory() as root:
        def write(rel, text):
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        write("text/ok.cpp", '#include "log/ltrace_unit.h"\n#include <string>\n')
        write("text/wrong.cpp", '#include "tables/ldatabase_unit.h"\n')
        write("store/qt.cpp", "#include <QString>\n")
        write("net/test.h", '#include "tests/support/fake_platform.h"\n')
        write("app/qt/view.cpp", '#include "app/x.h"\n#include <QWidget>\n')
        write("store/file.cpp", '#include "platform/os/files.h"\n#include <sys/stat.h>\n')
        write("app/qt/signals.cpp", "#include <csignal>\n#include <cstdio>\n")
        write("tools/socket.cpp", "#include <winsock2.h>\n")
        write("platform/os/files.h", '#include <string>\n#include <unistd.h>\n')
        write("platform/os/posix/files.cpp", '#include "platform/os/files.h"\n'
              '#include <fcntl.h>\n#include <sys/stat.h>\n')
        write("platform/os/windows/files.cpp", '#include <Windows.h>\n'
              '#include "platform/os/posix/files.h"\n')
        write("platform/qt/udp.cpp", '#include "platform/os/posix/udp.h"\n')
        faults = check_tree(root)
    expected = [
        "app/qt/signals.cpp:1: system header <csignal> outside platform/os/posix and "
        "platform/os/windows",
        'net/test.h:1: "tests/support/fake_platform.h" is not a header of any layer',
        "platform/os/files.h:2: system header <unistd.h> outside platform/os/posix and "
        "platform/os/windows",
        'platform/os/windows/files.cpp:2: platform/os/windows includes '
        '"platform/os/posix/files.h", a header of platform/os/posix, which is not below it',
        'platform/qt/udp.cpp:1: platform/qt includes "platform/os/posix/udp.h", a header of '
        "platform/os/posix, which is not below it",
        "store/file.cpp:2: system header <sys/stat.h> outside platform/os/posix and "
        "platform/os/windows",
        "store/qt.cpp:1: Qt header <QString> outside platform/qt and app/qt",
        'text/wrong.cpp:1: text includes "tables/ldatabase_unit.h", a header of tables, '
        "which is not below it",
        "tools/socket.cpp:1: system header <winsock2.h> outside platform/os/posix and "
        "platform/os/windows",
    ]
    if sorted(faults) != expected:
        print("self-test failed; got:\n  " + "\n  ".join(sorted(faults)))
        return 1
    print("self-test passed")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    faults = check_tree(argv[1])
    for fault in faults:
        print(fault)
    if faults:
        print("%d wrong-way include(s)" % len(faults))
        return 1
    print("every include points to the file's own layer or one below it")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
