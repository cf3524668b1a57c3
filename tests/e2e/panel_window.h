#pragma once
// The panel's main window as seen from outside, the same whether the Linux program or the
// Windows one under Wine drew it: where the orange content starts below the menu bar, points
// in the window description's coordinates, the port status label and the popup menus.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "harness.h"

namespace motor::e2e {

constexpr std::uint32_t orange = 0xFF8000;
inline const char* const title = "KV7514-9600";
inline const char* const saved_file_name = "端口列表.TXT";

// The whole content of a file; empty when it cannot be read.
std::string read_text(const std::filesystem::path& p);

// The centre of item k of a menu with the four items "退出程序", "显示窗口", "窗口最小化", "退出".
std::pair<int, int> item_centre(const Rect& menu, int k);

class PanelWindow {
  public:
    // `instance` is the first field of the program's WM_CLASS, which its popup menus share.
    PanelWindow(XSession& x, std::string instance) : x_(x), instance_(std::move(instance)) {}

    bool up() const { return !window_.empty() && content_top_ > 0; }
    const std::string& window() const { return window_; }

    // A point of the client area below the menu bar, in the description's coordinates.
    std::pair<int, int> at(int x, int y) const { return {client_.x + x, content_top_ + y}; }

    // 标签_端口选择 (8, 40, 192, 24 in the group box at 8, 8): the failure text is long enough to
    // reach the label's left edge, the success text is not.
    bool status_shows_failure();
    bool wait_for_status(bool failure);

    void press_left(int x, int y);

    // The popup menu that is up, wherever it came from: the program's one viewable window that
    // is not the main window. Empty when none appears.
    Rect wait_for_popup();

  protected:
    // Takes the window found and waits until its content is drawn.
    void attach(const std::string& window);

    XSession& x_;
    std::string window_;
    Rect client_;
    int content_top_ = 0;

  private:
    std::string instance_;
};

}  // namespace motor::e2e
