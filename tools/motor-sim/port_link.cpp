#include "port_link.h"

#include <system_error>
#include <utility>

#include "entry_link.h"

namespace motor::sim {
namespace {

namespace fs = std::filesystem;

// Where the entry leads when it is a symbolic link; nullopt when it is anything else.
std::optional<std::string> link_target(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return std::nullopt;
    fs::path target = fs::read_symlink(path, ec);
    if (ec) return std::nullopt;
    return target.string();
}

}  // namespace

std::optional<PortLink> PortLink::create(const fs::path& dir, int number, const std::string& device,
                                         std::string& error) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot make the port directory " + dir.string() + ": " + ec.message();
        return std::nullopt;
    }
    std::optional<PortLock> lock = PortLock::acquire(dir, number, error);
    if (!lock) return std::nullopt;

    const fs::path path = dir / ("com" + std::to_string(number));
    // Only a pseudo-terminal link can be taken over: we hold the lock, so its simulator died
    // without tidying up. The look is at what was actually displaced, after the move.
    const auto placed = cli::place_link(path, device, [](const fs::path& displaced) {
        const auto target = link_target(displaced);
        return target && target->starts_with("/dev/pts/");
    });
    using Outcome = cli::LinkPlacement::Outcome;
    if (placed.outcome == Outcome::refused) {
        error = path.string() +
                " already exists and is not a simulator's link; leaving it "
                "alone (choose another --port)";
        if (!placed.error.empty()) error += "; " + placed.error;
        return std::nullopt;
    }
    if (placed.outcome == Outcome::failed) {
        error = placed.error;
        return std::nullopt;
    }
    return PortLink(path, device, std::move(*lock));
}

PortLink::PortLink(PortLink&& other) noexcept
    : path_(std::move(other.path_)),
      device_(std::move(other.device_)),
      lock_(std::move(other.lock_)),
      owned_(std::exchange(other.owned_, false)) {}

std::string PortLink::remove() {
    if (!std::exchange(owned_, false)) return {};
    // Someone may have put their own entry there meanwhile; that one stays.
    return cli::remove_link(path_, device_);
}

PortLink::~PortLink() {
    remove();
}

}  // namespace motor::sim
