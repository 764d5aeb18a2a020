#!/usr/bin/env python3
"""Fails when a file includes a header its target does not link.

The arrows are the build's own: at the end of its configure step, CMake writes
every target of the project with its files and the targets it links
(link_graph.txt in the build folder, see cmake/vorelan_link_graph.cmake).

- A file belongs to the targets that list it; a header to those of the source
  file of the same name beside it, else to every target with a file in its
  folder. Each target it belongs to must reach, by its links (direct or not,
  itself included), a target the included header belongs to. Qt headers
  only where Qt is linked; the operating system's own headers (POSIX, Linux,
  systemd) only in the door's implementations (platform/os/posix,
  platform/os/windows), and Windows' only in the Win32 homes
  (platform/os/windows, platform/win32, app/win32); both in the tests and
  the benchmarks.
- The catalogue (app/catalogue/) names of the platform only its door
  (platform/os/): no window, control, timer or disk-writer thread, even
  though the store it links brings them.
- A source file no target of this build lists, and a header whose source
  file of the same name is such a one, are another build's (the Linux build
  leaves out the Windows files, and the reverse): the graph of that build
  checks them.
- The tests of a layer (tests/unit/L/ and tests/L/, L a folder of layer
  libraries) may link, of the layers, only L and what L links, and no test
  support library that would bring in a layer above L (one that links L).
  Everything under tests/ and bench/ is test support or a test, the rest is a
  layer.

    check_layer_includes.py ROOT GRAPH   checks the tree at ROOT against GRAPH
                                         (build/link_graph.txt, or the Windows
                                         build's)
    check_layer_includes.py --self-test  checks that wrong-way includes and
                                         links are caught
"""
import os
import re
import sys
import tempfile
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
QT_HEADER = re.compile(r"Q[A-Za-z]")
TEST_TREES = ("tests/", "bench/")
OS_DOORS = ("platform/os/posix/", "platform/os/windows/")
WIN32_HOMES = ("platform/os/windows/", "platform/win32/", "app/win32/")
# Folders that may include, of the platform's headers, only these.
PLATFORM_ALLOWED = {"app/catalogue/": ("platform/os/",)}
# The standard library's headers (<cstdio>, <ctime>, <filesystem>) are not
# among them: they are the same everywhere.
SYSTEM_HEADER = re.compile(
    r"^(unistd|fcntl|poll|signal|netdb|dirent|pthread|dlfcn|termios|syslog|pwd|grp|spawn"
    r"|libgen|ifaddrs)\.h$"
    r"|^(sys|netinet|arpa|net|systemd|linux|asm|bits)/"
    r"|^csignal$",
    re.IGNORECASE)
# Windows' own headers, its C runtime's among them.
WINDOWS_HEADER = re.compile(
    r"^(windows|winsock2?|ws2tcpip|mswsock|iphlpapi|io|direct|process|shlobj|shellapi"
    r"|winbase|winuser|wincon|winsvc|winreg|winnt|tchar|commctrl|commdlg|psapi|tlhelp32"
    r"|objbase|shlwapi|uxtheme|evntprov|sddl|aclapi|wtsapi32|userenv|versionhelpers)\.h$",
    re.IGNORECASE)


class Graph:
    """The targets, their files and their links, as CMake wrote them."""

    def __init__(self, lines):
        self.types = {}
        self.files = defaultdict(set)  # target -> include names
        self.links = defaultdict(list)  # target -> linked items
        for line in lines:
            parts = line.rstrip("\n").split(" ", 2)
            if len(parts) != 3:
                continue
            kind, target, value = parts
            if kind == "target":
                self.types[target] = value
            elif kind == "source":
                self.files[target].add(value)
            elif kind == "link":
                self.links[target].append(value)
        self.owners = defaultdict(set)  # include name -> targets
        self.folder_owners = defaultdict(set)  # folder -> targets
        for target, names in self.files.items():
            for name in names:
                self.owners[name].add(target)
                self.folder_owners[os.path.dirname(name)].add(target)
        self._closures = {}

    def closure(self, target):
        """The target and everything it links, directly or not (imported
        targets included, by name)."""
        if target not in self._closures:
            seen, todo = {target}, [target]
            while todo:
                for item in self.links.get(todo.pop(), ()):
                    if item not in seen:
                        seen.add(item)
                        if item in self.types:
                            todo.append(item)
            self._closures[target] = seen
        return self._closures[target]

    def is_layer(self, target):
        """A library of the program itself, not of its tests or benchmarks."""
        names = self.files.get(target, ())
        return self.types.get(target, "").endswith("LIBRARY") and not any(
            n.startswith(TEST_TREES) for n in names)

    def owners_of(self, name):
        """The targets a file of the tree belongs to."""
        if name in self.owners:
            return self.owners[name]
        stem, ext = os.path.splitext(name)
        if ext == ".h" and stem + ".cpp" in self.owners:
            return self.owners[stem + ".cpp"]
        return self.folder_owners.get(os.path.dirname(name), set())

    def layers_of_folder(self, folder):
        return {t for t in self.folder_owners.get(folder, ()) if self.is_layer(t)}


def tested_layer(graph, name):
    """The layer folder a test file tests (tests/unit/L/x or tests/L/x), if any."""
    folder = os.path.dirname(name)
    for prefix in ("tests/unit/", "tests/"):
        if folder.startswith(prefix) and graph.layers_of_folder(folder[len(prefix):]):
            return folder[len(prefix):]
    return None


def check_test_links(graph, target, layer, where):
    """A test of a layer links nothing above it nor beside it."""
    faults = []
    below = set()
    for lib in graph.layers_of_folder(layer):
        below |= graph.closure(lib)
    above = {t for t in graph.types if graph.is_layer(t) and t not in below and
             any(lib in graph.closure(t) for lib in graph.layers_of_folder(layer))}
    for item in graph.links.get(target, ()):
        if item not in graph.types:
            continue
        if graph.is_layer(item) and item not in below:
            faults.append("%s: test of %s links %s, which %s does not link"
                          % (where, layer, item, layer))
        elif not graph.is_layer(item):
            brought = sorted(graph.closure(item) & above)
            if brought:
                faults.append("%s: test of %s links %s, which brings in %s, above %s"
                              % (where, layer, item, ", ".join(brought), layer))
    return faults


def check_file(graph, root, name, owners):
    """Each target that builds the file must reach what it includes."""
    faults = []
    without_qt = sorted(o for o in owners if not any(
        item.startswith(("Qt6::", "Qt::")) for item in graph.closure(o)))
    with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            quote, target = m.groups()
            where = "%s:%d: " % (name, number)
            if quote == "<":
                if QT_HEADER.match(target) and without_qt:
                    faults.append(where + "Qt header <%s> in %s, which does not link Qt"
                                  % (target, "/".join(without_qt)))
                if SYSTEM_HEADER.search(target) and not name.startswith(TEST_TREES + OS_DOORS):
                    faults.append(where + "system header <%s> outside platform/os/posix and "
                                  "platform/os/windows" % target)
                if WINDOWS_HEADER.search(target) and not name.startswith(TEST_TREES + WIN32_HOMES):
                    faults.append(where + "Windows header <%s> outside platform/os/windows, "
                                  "platform/win32 and app/win32" % target)
                continue
            for folder, allowed in PLATFORM_ALLOWED.items():
                if (name.startswith(folder) and target.startswith("platform/")
                        and not target.startswith(allowed)):
                    faults.append(where + '"%s" is the platform\'s; %s uses only %s'
                                  % (target, folder, ", ".join(allowed)))
            included = graph.owners_of(target)
            if not included:
                faults.append(where + '"%s" belongs to no target' % target)
                continue
            unlinked = sorted(o for o in owners if not included & graph.closure(o))
            if unlinked:
                faults.append(where + '%s includes "%s", a header of %s, which it does not link'
                              % ("/".join(unlinked), target, "/".join(sorted(included))))
    return faults


def built_elsewhere(graph, root, name):
    """A source file this build does not build, or the header of one."""
    stem, ext = os.path.splitext(name)
    if ext == ".cpp":
        return name not in graph.owners
    source = stem + ".cpp"
    return (ext == ".h" and name not in graph.owners and source not in graph.owners
            and os.path.isfile(os.path.join(root, source)))


def files_to_check(graph, root):
    """Every file a target lists, and every header and source beside them
    that belongs to this build."""
    names = {n for n in graph.owners if os.path.isfile(os.path.join(root, n))}
    for folder in graph.folder_owners:
        path = os.path.join(root, folder)
        if not folder or not os.path.isdir(path):
            continue
        for entry in os.listdir(path):
            name = folder + "/" + entry
            if (entry.endswith((".h", ".cpp")) and os.path.isfile(os.path.join(path, entry))
                    and not built_elsewhere(graph, root, name)):
                names.add(name)
    return sorted(names)


def check_tree(root, graph):
    faults = []
    for name in files_to_check(graph, root):
        owners = graph.owners_of(name)
        faults += check_file(graph, root, name, owners)
    for target in sorted(graph.types):
        tested = {tested_layer(graph, n) for n in graph.files.get(target, ())} - {None}
        for layer in sorted(tested):
            faults += check_test_links(graph, target, layer, target)
    return faults


def self_test():
    graph_text = """\
target platform_os STATIC_LIBRARY
source platform_os platform/os/files.cpp
source platform_os platform/os/posix/files.cpp
target platform STATIC_LIBRARY
source platform platform/memo.cpp
link platform platform_os
target text STATIC_LIBRARY
source text text/ok.cpp
source text text/wrong.cpp
link text platform
target tables STATIC_LIBRARY
source tables tables/ldatabase_unit.cpp
link tables text
target store STATIC_LIBRARY
source store store/qt.cpp
link store text
target net_protocol INTERFACE_LIBRARY
source net_protocol net/lprotocol.h
target net STATIC_LIBRARY
source net net/lsend_queue.cpp
link net text
link net net_protocol
target app STATIC_LIBRARY
source app app/x.cpp
link app tables
link app store
link app net
target app_catalogue STATIC_LIBRARY
source app_catalogue app/catalogue/catalogue.cpp
link app_catalogue store
target app_qt STATIC_LIBRARY
source app_qt app/qt/view.cpp
link app_qt app
link app_qt Qt6::Widgets
target platform_win32 STATIC_LIBRARY
source platform_win32 platform/win32/window.cpp
link platform_win32 platform
target protocol_client STATIC_LIBRARY
source protocol_client tools/client.cpp
link protocol_client net_protocol
target test_support STATIC_LIBRARY
source test_support tests/support/fake_platform.cpp
source test_support tests/support/temp_dir.cpp
link test_support platform
target fuzz_fake_platform STATIC_LIBRARY
source fuzz_fake_platform tests/support/fake_platform.cpp
link fuzz_fake_platform platform
target test_form_support STATIC_LIBRARY
source test_form_support tests/support/form_harness.cpp
link test_form_support app
link test_form_support test_support
target store_test EXECUTABLE
source store_test tests/unit/store/store_test.cpp
link store_test store
link store_test test_support
target wrong_store_test EXECUTABLE
source wrong_store_test tests/unit/store/wrong_store_test.cpp
link wrong_store_test app
link wrong_store_test test_form_support
target tools_test EXECUTABLE
source tools_test tests/tools/tools_test.cpp
link tools_test protocol_client
link tools_test test_support
"""
    files = {
        "platform/memo.h": "",
        "platform/os/files.h": "#include <string>\n#include <unistd.h>\n",
        "platform/os/posix/files.cpp": '#include "platform/os/files.h"\n#include <fcntl.h>\n',
        "platform/memo.cpp": '#include "platform/os/files.h"\n#include <csignal>\n'
            '#include <cstdio>\n#include <sys/stat.h>\n#include <winsock2.h>\n',
        # A lone header is checked like its folder's files.
        "platform/inert.h": '#include "text/ok.h"\n',
        # Windows' headers in a Win32 home, not POSIX's.
        "platform/win32/window.cpp": '#include <windows.h>\n#include <commctrl.h>\n'
            '#include "platform/memo.h"\n#include <unistd.h>\n',
        # Another build's files (this one lists no notify_socket.cpp).
        "tests/support/notify_socket.cpp": '#include "tests/support/notify_socket.h"\n'
            '#include "app/x.h"\n#include <sys/socket.h>\n',
        "tests/support/notify_socket.h": '#include "tests/support/temp_dir.h"\n',
        "text/ok.cpp": '#include "platform/memo.h"\n#include <string>\n',
        "text/wrong.cpp": '#include "tables/ldatabase_unit.h"\n',
        "tables/ldatabase_unit.h": '#include "text/ok.h"\n',
        "store/qt.cpp": "#include <QString>\n",
        "net/lprotocol.h": "",
        "net/lsend_queue.h": '#include "tests/support/fake_platform.h"\n',
        "app/x.h": '#include "net/lprotocol.h"\n#include "store/qt.h"\n',
        # The catalogue: the door, but no other platform header nor the app
        # above it.
        "app/catalogue/catalogue.cpp": '#include "platform/os/files.h"\n'
            '#include "platform/memo.h"\n#include "app/x.h"\n',
        "app/qt/view.cpp": '#include "app/x.h"\n#include <QWidget>\n',
        "tools/client.cpp": '#include "net/lprotocol.h"\n#include "net/lsend_queue.h"\n',
        "tests/support/fake_platform.cpp":
            '#include "tests/support/fake_platform.h"\n#include "tests/support/temp_dir.h"\n',
        "tests/support/form_harness.h": '#include "app/x.h"\n',
        "tests/support/temp_dir.h": '#include "app/x.h"\n',
        "tests/unit/store/store_test.cpp":
            '#include "store/qt.h"\n#include "tests/support/temp_dir.h"\n'
            '#include "app/x.h"\n#include "tests/support/form_harness.h"\n',
        "tests/unit/store/wrong_store_test.cpp": '#include "app/x.h"\n',
        "tests/tools/tools_test.cpp":
            '#include "tools/client.h"\n#include "tests/support/temp_dir.h"\n',
    }
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        faults = check_tree(root, Graph(graph_text.splitlines()))
    expected = [
        "platform/memo.cpp:2: system header <csignal> outside platform/os/posix and "
        "platform/os/windows",
        "platform/memo.cpp:4: system header <sys/stat.h> outside platform/os/posix and "
        "platform/os/windows",
        "platform/memo.cpp:5: Windows header <winsock2.h> outside platform/os/windows, "
        "platform/win32 and app/win32",
        'platform/inert.h:1: platform includes "text/ok.h", a header of text, which it does '
        "not link",
        "platform/win32/window.cpp:4: system header <unistd.h> outside platform/os/posix and "
        "platform/os/windows",
        "platform/os/files.h:2: system header <unistd.h> outside platform/os/posix and "
        "platform/os/windows",
        'net/lsend_queue.h:1: net includes "tests/support/fake_platform.h", a header of '
        "fuzz_fake_platform/test_support, which it does not link",
        "store/qt.cpp:1: Qt header <QString> in store, which does not link Qt",
        'tests/support/fake_platform.cpp:2: fuzz_fake_platform includes '
        '"tests/support/temp_dir.h", a header of test_support, which it does not link',
        'tests/support/temp_dir.h:1: test_support includes "app/x.h", a header of app, '
        "which it does not link",
        'tests/unit/store/store_test.cpp:3: store_test includes "app/x.h", a header of app, '
        "which it does not link",
        'tests/unit/store/store_test.cpp:4: store_test includes "tests/support/form_harness.h", '
        "a header of test_form_support, which it does not link",
        'text/wrong.cpp:1: text includes "tables/ldatabase_unit.h", a header of tables, '
        "which it does not link",
        'tools/client.cpp:2: protocol_client includes "net/lsend_queue.h", a header of net, '
        "which it does not link",
        'app/catalogue/catalogue.cpp:2: "platform/memo.h" is the platform\'s; app/catalogue/ '
        "uses only platform/os/",
        'app/catalogue/catalogue.cpp:3: app_catalogue includes "app/x.h", a header of app, '
        "which it does not link",
        "wrong_store_test: test of store links app, which store does not link",
        "wrong_store_test: test of store links test_form_support, which brings in app, "
        "above store",
    ]
    if sorted(faults) != sorted(expected):
        print("self-test failed; got:\n  " + "\n  ".join(sorted(faults)))
        return 1
    print("self-test passed")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 3:
        print(__doc__)
        return 2
    with open(argv[2], encoding="utf-8") as f:
        graph = Graph(f)
    faults = check_tree(argv[1], graph)
    for fault in faults:
        print(fault)
    if faults:
        print("%d include(s) or link(s) against the build's graph" % len(faults))
        return 1
    print("every include follows a link of the build, every test stays within its layer")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
