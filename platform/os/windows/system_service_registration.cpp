// The service's registration with the Service Control Manager, which only
// an administrator may change.
#include <windows.h>

#include <memory>
#include <thread>

#include "platform/os/system_service.h"
#include "platform/os/windows/system_text.h"

namespace vorelan {

namespace {

// Three restarts 5 s apart, then none; the count starts again after 10
// minutes without a failure.
constexpr DWORD kRestartDelayMs = 5000;
// In seconds, as dwResetPeriod takes it, while the delay above is in milliseconds, as SC_ACTION
// takes it.
constexpr DWORD kFailureCountResetSeconds = 600;

// unique_ptr calls this only for a handle that is not null, so a failed open or create can be held
// and tested like any other.
struct TCloseService {
  void operator()(SC_HANDLE AHandle) const { CloseServiceHandle(AHandle); }
};
using TServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, TCloseService>;

// One argument as CommandLineToArgvW reads it back: quoted when it holds a
// space, a tab or a quote, its quotes and the backslashes before them
// escaped.
std::wstring Quoted(const std::wstring& AArgument) {
  // An empty argument goes on to be quoted: bare, it would vanish from the command line and shift
  // the arguments after it.
  if (!AArgument.empty() && AArgument.find_first_of(L" \t\"") == std::wstring::npos) {
    return AArgument;
  }
  std::wstring quoted = L"\"";
  // Backslashes are held back until the next character tells what they mean: before a quote they
  // are doubled and one more escapes the quote, before anything else they stay as they are. So
  // a\"b (one backslash) becomes "a\\\"b", with three, while C:\My Dir keeps its single one.
  size_t backslashes = 0;
  for (const wchar_t c : AArgument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// The program's path is quoted too: with a space in it and no quotes, Windows could take the part
// before the space for the program.
std::wstring CommandLine(const TServiceRegistration& AService) {
  std::wstring line = Quoted(windows::Wide(AService.Program));
  for (const std::string& argument : AService.Arguments)
    line += L" " + Quoted(windows::Wide(argument));
  return line;
}

TServiceHandle OpenManager(DWORD AAccess, std::string& Reason) {
  TServiceHandle manager(OpenSCManagerW(nullptr, nullptr, AAccess));
  if (!manager) Reason = windows::Failure("accès au gestionnaire de services", GetLastError());
  return manager;
}

// The description, the restarts and their counting on a registered service.
bool Configure(SC_HANDLE AService, const TServiceRegistration& ARegistration, std::string& Reason) {
  std::wstring description = windows::Wide(ARegistration.Description);
  SERVICE_DESCRIPTIONW about{description.data()};
  // The manager repeats the last action for every failure past the end of the list, so the closing
  // SC_ACTION_NONE is what ends the restarts.
  SC_ACTION actions[] = {{SC_ACTION_RESTART, kRestartDelayMs},
                         {SC_ACTION_RESTART, kRestartDelayMs},
                         {SC_ACTION_RESTART, kRestartDelayMs},
                         {SC_ACTION_NONE, 0}};
  SERVICE_FAILURE_ACTIONSW failures{};
  failures.dwResetPeriod = kFailureCountResetSeconds;
  failures.cActions = static_cast<DWORD>(std::size(actions));
  failures.lpsaActions = actions;
  // A stop with an error status (a start refused, a final save that failed)
  // is a failure too, not only an end without a stop. A system that does
  // not know this setting (Wine) keeps to the ends without a stop.
  SERVICE_FAILURE_ACTIONS_FLAG onErrors{TRUE};
  const std::string what = "configuration du service " + ARegistration.Name;
  if (!ChangeServiceConfig2W(AService, SERVICE_CONFIG_DESCRIPTION, &about) ||
      !ChangeServiceConfig2W(AService, SERVICE_CONFIG_FAILURE_ACTIONS, &failures)) {
    Reason = windows::Failure(what, GetLastError());
    return false;
  }
  if (!ChangeServiceConfig2W(AService, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &onErrors) &&
      GetLastError() != ERROR_INVALID_LEVEL) {
    Reason = windows::Failure(what, GetLastError());
    return false;
  }
  return true;
}

}  // namespace

// Can be run again on a registered service, which then takes the new command line, display name
// and settings. When Configure fails, the service stays registered.
bool RegisterSystemService(const TServiceRegistration& AService, std::string& Reason) {
  const TServiceHandle manager =
      OpenManager(SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE, Reason);
  if (!manager) return false;
  const std::wstring name = windows::Wide(AService.Name);
  const std::wstring display = windows::Wide(AService.DisplayName);
  const std::wstring command = CommandLine(AService);
  TServiceHandle service(CreateServiceW(manager.get(), name.c_str(), display.c_str(),
                                        SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                        SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, command.c_str(),
                                        nullptr, nullptr, nullptr, nullptr, nullptr));
  // The name is taken: the existing service is opened and brought to the same settings. The
  // account is named here because null, which means LocalSystem on creation, would keep the
  // present one on a change.
  if (!service && GetLastError() == ERROR_SERVICE_EXISTS) {
    service.reset(OpenServiceW(manager.get(), name.c_str(), SERVICE_ALL_ACCESS));
    if (service &&
        !ChangeServiceConfigW(service.get(), SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                              SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr, nullptr,
                              L"LocalSystem", nullptr, display.c_str())) {
      Reason = windows::Failure("mise à jour du service " + AService.Name, GetLastError());
      return false;
    }
  }
  // Reached with no handle either when the creation failed for another reason or when the existing
  // service could not be opened.
  if (!service) {
    Reason = windows::Failure("création du service " + AService.Name, GetLastError());
    return false;
  }
  return Configure(service.get(), AService, Reason);
}

// True when the service is gone, including when it never was there, which AWasAbsent tells apart.
// A service that does not stop within AStopTimeout stays registered.
bool RemoveSystemService(const std::string& AName, std::chrono::milliseconds AStopTimeout,
                         bool& AWasAbsent, std::string& Reason) {
  AWasAbsent = false;
  const TServiceHandle manager = OpenManager(SC_MANAGER_CONNECT, Reason);
  if (!manager) return false;
  const TServiceHandle service(OpenServiceW(manager.get(), windows::Wide(AName).c_str(),
                                            SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
  if (!service) {
    const DWORD error = GetLastError();
    AWasAbsent = error == ERROR_SERVICE_DOES_NOT_EXIST;
    if (!AWasAbsent) Reason = windows::Failure("accès au service " + AName, error);
    return AWasAbsent;
  }
  SERVICE_STATUS status{};
  if (QueryServiceStatus(service.get(), &status) && status.dwCurrentState != SERVICE_STOPPED) {
    // A service already stopping is not asked again, only waited for.
    if (status.dwCurrentState != SERVICE_STOP_PENDING) {
      ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
    }
    const auto deadline = std::chrono::steady_clock::now() + AStopTimeout;
    // The state is read before the deadline is checked, so even a zero timeout accepts a service
    // that has already stopped.
    while (QueryServiceStatus(service.get(), &status) && status.dwCurrentState != SERVICE_STOPPED) {
      if (std::chrono::steady_clock::now() >= deadline) {
        Reason = "le service " + AName + " ne s'est pas arrêté en " +
                 std::to_string(AStopTimeout.count() / 1000) + " s";
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // The manager drops the entry only once the last open handle to the service is closed, this one
  // included.
  if (!DeleteService(service.get())) {
    Reason = windows::Failure("suppression du service " + AName, GetLastError());
    return false;
  }
  return true;
}

}  // namespace vorelan
