// Everything the server needs of its platform: windows, timers, sockets,
// the message box, the application title and the operating system.
//
// This folder is the system's only door to the window toolkit, the socket
// pack and the operating system. The plain C++ models below hold the state;
// a port (platform/qt/ with Qt, platform/win32/ with Win32) shows them on
// screen and delivers events. Headless, no view is attached and the models
// simply hold their state, so tests read them directly.
//
// Every call below happens on the one event-loop thread; nothing is locked,
// but for a wake's Post() and the disk writer's works, which run on its own
// thread and touch nothing the loop uses.
//
// --- Multi-line text (platform/memo.h) -------------------------------------
//   TMemo::Add(line)          appends one line.
//   TMemo::SetLine(i, line)   REQUIRES: 0 <= i < Count(); otherwise ignored.
//   TMemo::DeleteFirst()      removes the oldest line; no-op when empty.
//   TMemo::Clear()            removes every line.
//   TMemo::Count()            number of lines.
//   TMemo::Line(i)            REQUIRES: 0 <= i < Count(); otherwise "".
//   TMemo::Repaint()          REQUIRES: nothing; the view shows pending changes now,
//                             unless it showed some less than its pace ago.
//   TMemo::FirstLineNumber()  lines removed from the front so far (DeleteFirst,
//                             Clear): a copy kept elsewhere knows what is gone.
//   TMemoView                 a port's mirror of one memo. Views follow their
//                             models at a pace (platform/view_pace.h): a burst
//                             of changes is shown a few times a second, in
//                             batches (platform/memo_backlog.h), a very long
//                             line cut.
//
// --- Label (platform/label.h) ----------------------------------------------
//   TLabel::SetCaption(text)  the view shows the new caption.
//
// --- Button (platform/button.h) --------------------------------------------
//   TButton::SetCaption, SetEnabled   the view follows.
//   TButton::OnClick          run by Click() on the event-loop thread;
//                             REQUIRES: the button is enabled (a disabled
//                             button ignores clicks).
//
// --- Progress bar (platform/progress_bar.h) --------------------------------
//   TProgressBar::SetMax(n)       REQUIRES: n >= 0 (negative taken as 0).
//   TProgressBar::SetPosition(p)  clamped to 0..Max().
//   TProgressBar::Repaint()       the view shows the bar now, mid-operation,
//                                 unless it showed it less than its pace ago.
//
// --- Timer (platform/timer.h) ----------------------------------------------
//   TTimerFactory::CreateTimer()  a disabled timer, 1000 ms.
//   TTimer::SetInterval(ms)       REQUIRES: ms > 0.
//   TTimer::SetEnabled(b)         a disabled timer never fires.
//   TTimer::OnTimer               called once per period while enabled, also
//                                 while a modal message box is open.
//   TTimerFactory::CreateWake()   a TLoopWake: Post() from any thread, OnWake
//                                 then runs on the loop's thread (posts made
//                                 before it runs are met by one call).
//
// --- Disk writer (platform/disk_writer.h) ----------------------------------
//   TDiskWriter::Submit(priority, work, done)  work on the one thread that
//                             waits for the disk (urgent before background,
//                             in order within each), done back on the loop.
//   TDiskWriter::Drain()      on the loop: waits for every work, runs the dones.
//
// --- UDP component (platform/udp.h) ----------------------------------------
//   TLUDPComponent::Listen(port, address, reason)  binds on one IPv4 address
//                             ("0.0.0.0": every interface); port 0: the
//                             system chooses. True on success; false with
//                             the system's reason ("Address already in use").
//   TLUDPComponent::Connected()   the socket is bound and usable.
//   TLUDPComponent::LocalPort()   the port bound (the system's choice for 0).
//   TLUDPComponent::SendMessage(t, addr, port, local)  one datagram, from the
//                             local address a request came to ("": the
//                             system's choice); returns the bytes accepted,
//                             0 when the socket refuses now.
//   TLUDPComponent::OnReceive(d, addr, port, local)  one whole datagram, its
//                             sender and the local address it was sent to
//                             ("" when unknown); never re-entered: while it
//                             runs (a modal box's nested loop too) later
//                             datagrams wait, in order.
//   TLUDPComponent::OnCanSend the socket can take data again after a refusal.
//
// --- Message boxes (platform/message_box.h) ---------------------------------
//   TShowMessage(text)        shows text to the operator. The modal form
//                             returns when acknowledged (the last word of a
//                             program that cannot start); the error box of a
//                             running server returns at once, one box showing
//                             the newest error until acknowledged, so the
//                             loop never waits for an operator; headless
//                             (ShowMessageOnStderr) prints and returns at once.
//
// --- Application title (platform/application.h) ----------------------------
//   TApplication::Title()     the program's name in messages; by default the
//                             executable's file name without extension.
//
// === The operating system (platform/os/) ===================================
// The only code that calls the system. The headers are the same everywhere
// and show no system type (handles are std::intptr_t, sizes uint64_t);
// platform/os/posix/ implements them on Linux, platform/os/windows/ on
// Windows, and what is the same everywhere is in platform/os/ itself. Every
// Reason is the system's own text unless said otherwise.
//
// --- Open files (platform/os/open_file.h) ----------------------------------
//   TFileIdentity             device and inode (Windows: volume serial and file
//                             index), size, time of change, regular or folder.
//   IdentityOf(name, id)      of the file a name leads to; false when none.
//   TOpenFile::OpenForReading(name, reason)   false with the system's reason.
//   TOpenFile::Identity(id)   of the open file, whatever its name now is.
//   TOpenFile::ReadFromStart(buffer, n, reason)  n bytes from offset 0;
//                             "lecture incomplète" when the file is shorter.
//   TOpenFile                 closes on destruction; movable, not copyable.
//
// --- The file system seam (platform/os/file_system.h) ----------------------
//   TFileSystem               what every file the programs read or write is
//                             reached by; SystemFileSystem() the system's
//                             own, tests wrap it to fail any call.
//   TFile::Append/WriteAt/AppendFrom/ReadAt/Size/Truncate   one open file.
//   TFile::Sync(reason)       the bytes and size durable; after a failure the
//                             bytes since the last good sync are lost: write
//                             them anew elsewhere, never trust that file.
//   TFile::StartWriteback/WaitWriteback   hand a range to the disk, wait for
//                             it (its failure is the next sync's).
//   TFileSystem::CreateTemporary(target, name, reason, permissions)
//                             "<target>.XXXXXX", with the target's
//                             permissions, another file's, or a new file's.
//   TFileSystem::Rename(from, to, reason, busy)  one step; busy: the target
//                             is held open where the system cannot replace it.
//   TFileSystem::SyncFolder(folder, reason)  renames and creations durable.
//   TFileSystem::ListFolder(folder, names, reason)  its regular files only.
//   TFileSystem::MakeFolderLike(folder, model, reason)  with the model's
//                             permissions ("": those of any new folder).
//   TFileSystem::Link(from, to, reason)  a second name of the same file.
//   TFileSystem::NameIsTaken(name)  anything there, a dangling link too.
//
// --- Replacement whole or not at all (file_replacement.h, atomic_file.h) ---
//   TFileReplacement::Begin(target, reason)  the temporary beside it.
//   TFileReplacement::Commit(reason)   sync, rename, folder sync: the new file
//                             whole, or the old one untouched and no
//                             temporary left (kept for a second commit when
//                             the target is busy).
//   TFileReplacement::CommitKeepingOpen(reason)  the same, answering the new
//                             file still open.
//   TFileReplacement::CommitUnsynced(reason)  the rename alone: never cut
//                             short, not durable (the trace).
//   IsTemporaryNameFor(name, target)       the names a temporary gets.
//   ReplaceFileWith(name, text, reason)    all of it in one call;
//   ReplaceFileWithCopy(from, to, reason)  the same with another file's bytes.
//
// --- Whole files over any seam (platform/os/whole_files.h) ----------------
//   ReadWholeFile(files, name, bytes, reason)   LoadTextLines(files, name, lines)
//   ReplaceFileWith(files, name, text, reason, permissions)
//   LinkOrCopyFile(files, from, to, reason)     a hard link, else a safe copy.
//   CanCreateAndRemoveFileIn(files, folder, prefix, reason)  a write probe.
//   SystemWordsOf(reason)     the system's words of a seam's reason.
//
// --- Beyond the seam (platform/os/files.h) ---------------------------------
//   WriteAccessExample(folder)  the system's command granting write access.
//   ChangeWorkingDirectory(dir, reason)
//
// --- Folder lock (platform/os/directory_lock.h) ----------------------------
//   TDirectoryLock::Acquire(folder, reason)  without waiting: Held,
//                             HeldElsewhere (another process or object),
//                             CannotOpen or CannotLock. Released when the
//                             object goes or the process ends, however.
//
// --- Stop requests (platform/os/stop_requests.h) ---------------------------
//   InstallStopRequests(handle, reason)  SIGINT/SIGTERM (Windows: console
//                             control events) make handle ready: a readable
//                             descriptor on POSIX, for the event loop.
//   ClearStopRequests(handle) takes what is waiting; ready again at the next.
//   FailWritesPastFileSizeLimit()  a write past ulimit -f fails, not kills.
//
// --- Service manager (platform/os/service_manager.h) -----------------------
//   NotifyServiceManager(state)   "READY=1"...; false when none listens.
//   ServiceWatchdogPeriod()       zero when no watchdog is kept.
//   StderrIsJournalStream()       JOURNAL_STREAM names stderr's file.
//   (Windows: nothing to notify, no journal.)
//
// --- UDP (platform/os/udp_client_socket.h, platform/os/udp_source_send.h) --
//   ResolveIPv4Host, ParseIPv4Address   addresses in host order.
//   TUdpClientSocket::Open, Bind(local), Connect(server, port), Send(datagram)
//   TUdpClientSocket::Receive(datagram, ms, reason)  Datagram, Nothing (try
//                             again), TimedOut, Refused (no server) or Failed.
//   TUdpClientSocket::LocalPort()
//   SendFromSource(socket, text, to, port, from)  one datagram from a chosen
//                             local address on a socket bound to all of them.
//   SendReply(socket, text, to, port, from, may choose)  (udp_reply.h) a
//                             reply from its request's address where it can
//                             be chosen, else from the system's choice.
//
// --- Local time (platform/os/local_time.h) ---------------------------------
//   LocalTime(seconds)        the calendar in the machine's time zone.
#pragma once

#include "platform/application.h"
#include "platform/button.h"
#include "platform/label.h"
#include "platform/memo.h"
#include "platform/message_box.h"
#include "platform/progress_bar.h"
#include "platform/timer.h"
#include "platform/udp.h"
