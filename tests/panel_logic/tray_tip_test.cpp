/*
 * Checks that tray_tip_bytes cuts GBK text to 62 bytes without splitting a character.
 */
#include "tray_tip.h"

#include <gtest/gtest.h>

#include <string>

#include "gbk_text.h"

namespace motor::panel {
namespace {

TEST(TrayTip, KeepsAtMost62BytesNeverHalfACharacter) {
    const std::string tip = utf8_to_gbk(tray_tip);
    EXPECT_EQ(tray_tip_bytes(tip), tip);
    std::string long_tip;
    for (int i = 0; i < 35; ++i) long_tip += utf8_to_gbk("电");
    EXPECT_EQ(tray_tip_bytes(long_tip).size(), 62u);
    // 61 bytes plus a two-byte character is 63; keeping 62 would split it.
    const std::string odd = std::string(61, 'a') + utf8_to_gbk("电");
    EXPECT_EQ(tray_tip_bytes(odd).size(), 61u);
}

}  // namespace
}  // namespace motor::panel
