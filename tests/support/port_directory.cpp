/*
 * Points MOTOR_PANEL_PORT_DIR at a fresh temporary directory for this object's lifetime, then puts
 * the variable back as it was and deletes the directory.
 */
#include "port_directory.h"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace motor::testing {

PortDirectory::PortDirectory() : path_(make_temporary_directory()) {
    if (const char* value = getenv("MOTOR_PANEL_PORT_DIR")) previous_ = value;
    setenv("MOTOR_PANEL_PORT_DIR", path_.c_str(), 1);
}

PortDirectory::~PortDirectory() {
    if (previous_) {
        setenv("MOTOR_PANEL_PORT_DIR", previous_->c_str(), 1);
    } else {
        // The variable was unset before construction, so it is unset again rather than left empty.
        unsetenv("MOTOR_PANEL_PORT_DIR");
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void PortDirectory::link(std::int32_t com_number, const std::filesystem::path& target) const {
    // For example, 3 creates path_/com3; if that name already exists, create_symlink throws.
    std::filesystem::create_symlink(target, path_ / ("com" + std::to_string(com_number)));
}

}  // namespace motor::testing
