// Everything the server needs of its platform: windows, timers, sockets,
// the message box and the application title.
//
// This folder is the system's only door to the window toolkit and the socket
// pack. The plain C++ models below hold the state; a port (platform/qt/)
// shows them on screen and delivers events. Headless, no view is attached
// and the models simply hold their state, so tests read them directly.
//
// Every call below happens on the one event-loop thread; nothing is locked.
//
// --- Multi-line text (platform/memo.h) -------------------------------------
//   TMemo::Add(line)          appends one line.
//   TMemo::SetLine(i, line)   REQUIRES: 0 <= i < Count(); otherwise ignored.
//   TMemo::DeleteFirst()      removes the oldest line; no-op when empty.
//   TMemo::Clear()            removes every line.
//   TMemo::Count()            number of lines.
//   TMemo::Line(i)            REQUIRES: 0 <= i < Count(); otherwise "".
//   TMemo::Repaint()          REQUIRES: nothing; the view shows pending changes now.
//   TMemo::FirstLineNumber()  lines removed from the front so far (DeleteFirst,
//                             Clear): a copy kept elsewhere knows what is gone.
//   TMemoView                 a port's mirror of one memo.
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
//   TProgressBar::Repaint()       the view shows the bar now, mid-operation.
//
// --- Timer (platform/timer.h) ----------------------------------------------
//   TTimerFactory::CreateTimer()  a disabled timer, 1000 ms.
//   TTimer::SetInterval(ms)       REQUIRES: ms > 0.
//   TTimer::SetEnabled(b)         a disabled timer never fires.
//   TTimer::OnTimer               called once per period while enabled, also
//                                 while a modal message box is open.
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
#pragma once

#include "platform/application.h"
#include "platform/button.h"
#include "platform/label.h"
#include "platform/memo.h"
#include "platform/message_box.h"
#include "platform/progress_bar.h"
#include "platform/timer.h"
#include "platform/udp.h"
