/*
 * Gives the built window's edit boxes and port labels their accessible names and descriptions from
 * a fixed table. Each name is the caption, in the window description, of the label named in
 * named_after.
 */
#include "accessible_texts.h"

#include <QString>
#include <QWidget>

#include <array>

#include "window_controls.h"
#include "window_description.h"

namespace motor::panel {
namespace {

using enum Control;

constexpr std::array texts = {
    AccessibleText{编辑框_目标位置, 标签1, {}},
    AccessibleText{编辑框_实际位置, 标签2, {}},
    AccessibleText{编辑框_目标地址, 标签3, {}},
    AccessibleText{编辑框_通读地址, 标签6, {}},
    AccessibleText{标签_COM, std::nullopt, "当前选择的串口"},
    AccessibleText{标签_端口选择, std::nullopt, "串口打开的结果"},
};

}  // namespace

std::span<const AccessibleText> accessible_texts() {
    return texts;
}

std::string_view accessible_name(const AccessibleText& text) {
    return text.named_after ? unit_of(*text.named_after).caption : std::string_view{};
}

void apply_accessible_texts(const WindowControls& controls) {
    for (const AccessibleText& text : texts) {
        QWidget* widget = controls.widget(text.control);
        if (!widget) continue;
        // An empty name or description leaves the widget's own value as it was instead of clearing
        // it.
        if (const std::string_view name = accessible_name(text); !name.empty()) {
            // The size is passed because a string_view need not end in a null character.
            widget->setAccessibleName(QString::fromUtf8(name.data(), qsizetype(name.size())));
        }
        if (!text.description.empty()) {
            widget->setAccessibleDescription(
                QString::fromUtf8(text.description.data(), qsizetype(text.description.size())));
        }
    }
}

}  // namespace motor::panel
