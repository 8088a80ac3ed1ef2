/*
 * Runs mst-sim as a child process playing one network module, learns its UDP port from the line it
 * prints, and carries datagrams to and from it. The constructor returns early at each failed step
 * and leaves the port at 0, which ok() reports, so a test checks ok() before its first exchange.
 */
#include "netmod_fixture.h"


namespace mst::test {

SimulatedModule::SimulatedModule(const std::vector<std::string>& extraArgs)
{
    if (m_dir.path().empty()) return;
    const std::string config = m_dir.write("module.conf", kModuleConfig);
    std::vector<std::string> args{"--netmod-udp", "127.0.0.1:0",     "--netmod-mac",    kModuleMacText,
                                  "--netmod-model", "0x15",          "--netmod-version", "1.3.7",
                                  "--netmod-config", config};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    if (!m_sim.start(programPath("mst-sim"), args)) return;
    // "netmod: listening 127.0.0.1:PORT"
    auto line = m_sim.waitForLine("netmod: listening ", 10000);
    if (!line) return;
    const auto colon = line->rfind(':');
    const std::string host = line->substr(18, colon - 18);
    if (host != "127.0.0.1") return;
    m_port = static_cast<uint16_t>(std::stoul(line->substr(colon + 1)));
}

std::string SimulatedModule::failure() const
{
    return "mst-sim stderr: " + m_sim.errorOutput();
}

std::optional<LoopbackUdp::Datagram> SimulatedModule::exchange(ByteView request) const
{
    if (!send(request)) return std::nullopt;
    return receive();
}

SearchOutcome search(const SimulatedModule& m, netcfg::StoredStreamList& stored, const ProtocolSettings& s)
{
    SearchOutcome o;
    o.ex.command = netcfg::ConfigCommand::Search;
    // Only a pointer is kept, so the caller's list must outlive the outcome.
    o.ex.stored = &stored;
    o.reply = m.exchange(netcfg::buildSearchRequest());
    if (o.reply) o.result = netcfg::AcceptReply(o.ex, o.reply->sender, o.reply->bytes, s);
    return o;
}

std::string fieldText(ByteView field)
{
    std::string s;
    for (uint8_t b : field) {
        if (b == 0) break;
        s += static_cast<char>(b);
    }
    return s;
}

} // namespace mst::test
