/*
 * Answers the game's questions about the device: the time, whether there is a network, haptics,
 * and opening a web address. A browser build asks the page; elsewhere the network interfaces are
 * walked and an opener program is started as a child process. An address passes the check here
 * before anything is launched, and the child's id is kept so that a later reap() can collect it
 * once it ends.
 */
#include "services/system_services.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>

// POSIX leaves this declaration to the program; open() passes it on so the opener inherits the
// game's environment.
extern char** environ;

namespace kr {

std::time_t SystemClock::nowUtc() { return std::time(nullptr); }

#ifdef __EMSCRIPTEN__
// In a browser page the browser itself knows whether it is online, and opens links in a tab.
bool SystemReachability::reachable() {
    if (override_) return *override_;
    // Where there is no navigator object the answer is online.
    return EM_ASM_INT(return typeof navigator == 'undefined' || navigator.onLine ? 1 : 0;) != 0;
}
#else
namespace {

bool routable(const sockaddr* addr) {
    // getifaddrs lists interfaces without an address too, with a null pointer here.
    if (!addr) return false;
    if (addr->sa_family == AF_INET) {
        uint32_t a = ntohl(reinterpret_cast<const sockaddr_in*>(addr)->sin_addr.s_addr);
        return (a >> 24) != 127 && (a >> 16) != 0xA9FE && a != 0;  // not loopback or link-local
    }
    if (addr->sa_family == AF_INET6) {
        const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr;
        return !IN6_IS_ADDR_LOOPBACK(&a) && !IN6_IS_ADDR_LINKLOCAL(&a) &&
               !IN6_IS_ADDR_UNSPECIFIED(&a);
    }
    return false;
}

}  // namespace

bool SystemReachability::reachable() {
    if (override_) return *override_;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
        unsigned flags = i->ifa_flags;
        found = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK) &&
                routable(i->ifa_addr);
    }
    // Freed from the head, which is why the loop walks with its own pointer.
    freeifaddrs(list);
    return found;
}
#endif

const char* hapticName(HapticKind kind) {
    switch (kind) {
        case HapticKind::MediumImpact:
            return "medium impact";
        case HapticKind::Selection:
            return "selection";
    }
    return "unknown";
}

void RecordingHaptics::play(HapticKind kind) {
    if (!enabled_) {
        ++suppressed_;
        return;
    }
    played_.push_back(kind);
    if (log_) log_(std::string("haptic: ") + hapticName(kind));
}

bool isOpenableUrl(const std::string& url) {
    if (url.size() > 2048) return false;
    size_t colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme;
    for (size_t i = 0; i < colon; ++i)
        scheme += char(std::tolower(static_cast<unsigned char>(url[i])));
    if (scheme != "http" && scheme != "https") return false;
    // Needs a host after "//"; an opener given "https:foo" would guess.
    if (url.compare(colon, 3, "://") != 0 || url.size() == colon + 3) return false;
    char hostStart = url[colon + 3];
    if (hostStart == '/' || hostStart == '?' || hostStart == '#') return false;
    // Bytes from 0x80 up pass, so UTF-8 in a path is accepted.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool isStorePageUrl(const std::string& url) {
    static const std::string prefix = "market://details?id=";
    // A shorter address compares unequal, so the loop below starts within the text; the bare
    // prefix is refused for its empty identifier.
    if (url.size() > 256 || url.compare(0, prefix.size(), prefix) != 0 ||
        url.size() == prefix.size())
        return false;
    // A package identifier: letters, digits, '.' and '_' only, so the address is safe to log.
    for (size_t i = prefix.size(); i < url.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '.' && c != '_') return false;
    }
    return true;
}

SystemUrlOpener::~SystemUrlOpener() { reap(); }

#ifdef __EMSCRIPTEN__
size_t SystemUrlOpener::reap() { return 0; }

bool SystemUrlOpener::open(const std::string& url) {
    if (!isOpenableUrl(url)) {
        logLine(log_, "url", "not opening an address that is not a plain http or https one");
        return false;
    }
    EM_ASM(window.open(UTF8ToString($0), '_blank', 'noopener'), url.c_str());
    return true;
}
#else

size_t SystemUrlOpener::reap() {
    std::erase_if(children_, [](pid_t pid) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        // Zero means still running and keeps the entry. ECHILD means there is no such child left
        // to wait for, so the entry goes too.
        return r == pid || (r < 0 && errno == ECHILD);
    });
    return children_.size();
}

bool SystemUrlOpener::open(const std::string& url) {
    reap();
    if (!isOpenableUrl(url)) {
        // A store page is for a phone's app store; a desktop has none to hand it to.
        if (isStorePageUrl(url))
            logLine(log_, "url",
                    "no app store on this computer; the store page " + url + " is not opened");
        else
            logLine(log_, "url", "not opening an address that is not a plain http or https one");
        return false;
    }
    // argv straight to exec: the address stays one argument whatever characters it holds.
    std::string prog = program_;
    std::string arg = url;
    // exec takes writable char pointers, hence the two copies; the null ends the list.
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program_.c_str(), nullptr, nullptr, argv, environ);
    // posix_spawnp returns the error number itself, so strerror gets rc and not errno.
    if (rc != 0) {
        logLine(log_, "url", "cannot start " + program_ + ": " + std::strerror(rc));
        return false;
    }
    children_.push_back(pid);
    return true;
}

#endif

}  // namespace kr
