#pragma once
// For the module channel tests: guard words of our own, the in-process Wi-Fi module model
// behind a scripted link, and the texts of the module frames a link was sent.
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/protocol_settings.h"
#include "sim/wifi_module_model.h"
#include "support/scripted_link.h"
#include "wifi/module_frames.h"

namespace mst::wifi::test {

// Guard words of our own, so that frames in the tests are worked out by hand.
inline ProtocolSettings testSettings()
{
    ProtocolSettings s;
    s.unlockGuard = {0x5EC1, 0x5EC2};
    s.loadGuard = 0x5EC3;
    s.flashWriteGuard = 0x5EC4;
    return s;
}
inline ModuleGuards testGuards() { return ModuleGuards::from(testSettings()); }

// The module answers every write through `link`; its answers can be read at once.
inline void answerFrom(mst::test::ScriptedLink& link, sim::WifiModuleModel& model)
{
    link.responder = [&model](ByteView written) { return model.receive(written); };
}

// The texts of the module frames among `writes`, in order.
inline std::vector<std::string> frameTexts(const std::vector<Bytes>& writes)
{
    std::vector<std::string> texts;
    for (const Bytes& w : writes) {
        ModuleFrame f;
        std::size_t used = 0;
        if (ModuleFrame::decode(w, f, used) == FrameParse::Complete) texts.push_back(f.text);
    }
    return texts;
}

} // namespace mst::wifi::test
