#pragma once
// mst-sim's feature registry. Each peer the simulator can play (printer on TCP / pty /
// fake USB, network modules on UDP, ...) registers itself with a static RegisterFeature;
// main.cpp parses the command line and starts every feature that was asked for.
#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/event_loop.h"

namespace mst::sim {

class Feature {
public:
    virtual ~Feature() = default;
    // Adds this feature's options to the command line.
    virtual void addOptions(CLI::App& app) = 0;
    // After parsing: starts the feature on `loop` if its options ask for it. Returns false
    // with `error` set when it was asked for and cannot start.
    virtual bool start(EventLoop& loop, std::string& error) = 0;
    // Called once when the simulator stops (remove links, files, devices it created).
    virtual void stop() {}
};

std::vector<std::function<std::unique_ptr<Feature>()>>& featureFactories();

struct RegisterFeature {
    explicit RegisterFeature(std::function<std::unique_ptr<Feature>()> f) { featureFactories().push_back(std::move(f)); }
};

} // namespace mst::sim
