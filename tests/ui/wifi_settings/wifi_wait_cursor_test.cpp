// The Wi-Fi window blocks while it waits on the module: every wait of each exchange runs under
// the wait cursor, and the cursor is gone again once the module has fallen silent and the
// window has said so.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "wifi_window_rig.h"

namespace mst::ui {
namespace {

using testing::moduleOptions;
using testing::WifiWindowRig;
using W = CWiFiSettings;
using sim::WifiModuleKind;

constexpr int kCom1 = 0;

// The rig, counting the clock's waits with and without the wait cursor up.
struct CursorRig : WifiWindowRig {
    explicit CursorRig(sim::WifiModuleOptions options) : WifiWindowRig(std::move(options))
    {
        clock.setOnAdvance([this](uint64_t) { ++(host.waitCursor ? waitsShown : waitsUnshown); });
    }
    ~CursorRig() { clock.setOnAdvance({}); }
    CursorRig(const CursorRig&) = delete;
    CursorRig& operator=(const CursorRig&) = delete;

    // From now on the module answers nothing.
    void silence()
    {
        link().tamper = [](ByteView, std::vector<Bytes>& answers) { answers.clear(); };
    }

    int waitsShown = 0;
    int waitsUnshown = 0;
};

TEST(WifiWindowWaitCursor, EveryWaitOnASilentModuleIsUnderTheCursor)
{
    struct Row {
        const char* name;
        sim::WifiModuleOptions options;
        std::function<bool(CursorRig&)> before; // brings the window to the step, then silences
        int button;
        std::vector<std::string> messages;
    };
    auto mute = moduleOptions(WifiModuleKind::Element);
    mute.mute = true;
    auto opened = [](CursorRig& r) {
        const bool ok = r.open(kCom1);
        r.silence();
        return ok;
    };
    auto read = [](CursorRig& r) {
        const bool ok = r.open(kCom1) && r.view.click(W::kGetInfo);
        r.host.windows.clear();
        r.silence();
        return ok;
    };
    const Row rows[] = {
        {"open, mute module", mute, [](CursorRig& r) { return r.view.choose(W::kPort, kCom1); }, W::kOpenPort,
         {"ISP Mode Set Failed"}},
        {"element read", moduleOptions(WifiModuleKind::Element), opened, W::kGetInfo, {"Get IP Read Failed"}},
        {"element save", moduleOptions(WifiModuleKind::Element), read, W::kSaveInfo, {"Set IP and Read Failed"}},
        {"element reset", moduleOptions(WifiModuleKind::Element), opened, W::kReset, {"Fail to factory settings"}},
        {"record read", moduleOptions(WifiModuleKind::Quatech), opened, W::kGetInfo, {"Reading Error!!!"}},
        {"record save", moduleOptions(WifiModuleKind::Inc), read, W::kSaveInfo, {"Saving Error!!!"}},
        {"close", moduleOptions(WifiModuleKind::Element), opened, W::kClosePort, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CursorRig rig(r.options);
        ASSERT_TRUE(r.before(rig));
        rig.host.messages.clear();
        const int shown = rig.waitsShown, unshown = rig.waitsUnshown;
        ASSERT_TRUE(rig.view.click(r.button));
        EXPECT_GT(rig.waitsShown, shown);
        EXPECT_EQ(rig.waitsUnshown, unshown);
        EXPECT_FALSE(rig.host.waitCursor);
        EXPECT_EQ(rig.messageTexts(), r.messages);
    }
}

} // namespace
} // namespace mst::ui
