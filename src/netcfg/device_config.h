#pragma once
// The decoded configuration of one network module and the element stream it is carried in.
// Addresses are held as host-order numbers (10.1.1.7 = 0x0A010107) and travel in network
// order; every other number of an element is little-endian.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/bytes.h"
#include "core/protocol_settings.h"

namespace mst::netcfg {

using Mac = std::array<uint8_t, 6>;

struct PortBlock {
    std::array<uint32_t, 3> serialParams{}; // element 16/port
    std::array<uint8_t, 20> netSettings{};  // element 32/port; bytes 8-9 local port, 12 mode
    std::array<uint8_t, 64> peerText{};     // element 35/port (ports 0 and 1)
    bool present = false;

    uint16_t localPort() const { return readLe16(netSettings, 8); }
    void setLocalPort(uint16_t p) { writeLe16(netSettings, 8, p); }
    uint8_t portMode() const { return netSettings[12]; }

    bool operator==(const PortBlock&) const = default;
};

struct DeviceConfig {
    Mac mac{};
    std::array<uint8_t, 6> element1Tail{};
    uint16_t versionMajor = 0;
    uint16_t versionMinor = 0;
    uint32_t localIp = 0;
    uint32_t subnetMask = 0;
    uint32_t gateway = 0;
    std::array<uint8_t, 48> firstText{};
    uint32_t replyAddress = 0; // source address of the reply datagram
    uint16_t replyPort = 0;    // and its source port: a write's reply must come from both
    uint32_t dnsServer = 0;
    uint16_t productCode = 0;
    uint16_t productCodeExt = 0;
    std::array<uint8_t, 48> secondText{};
    std::array<uint8_t, 64> hostText{};
    std::array<PortBlock, 4> ports{};
    uint32_t options = 0;
    std::array<uint8_t, 6> block33{};
    std::array<uint8_t, 8> block34{};
    std::array<uint8_t, 64> text7Index0{};
    std::array<uint8_t, 10> password{};
    std::array<uint8_t, 10> block6Index1{};
    uint8_t inputCount = 0;
    uint8_t outputCount = 0;
    uint16_t ioPortValue = 0;
    std::array<std::array<uint8_t, 32>, 8> outputMacros{};
    std::array<uint8_t, 64> text35Index2{};
    std::array<std::array<uint8_t, 16>, 8> inputNames{};
    std::array<std::array<uint8_t, 16>, 8> outputNames{};
    std::array<uint8_t, 56> ioOptions{};
    bool hasIo = false;
    std::array<uint8_t, 24> block38{};
    std::array<uint8_t, 64> text35Index3{};
    bool hasElement38 = false;
    std::array<uint8_t, 12> block39{};
    std::array<uint8_t, 10> block40{};
    uint32_t wifiFlags = 0;
    std::array<uint8_t, 32> ssid{};
    std::array<uint8_t, 20> wep40Keys{};
    std::array<uint8_t, 52> wep104Keys{};
    std::array<uint8_t, 32> wpaPassphrase{};
    std::array<uint8_t, 32> wpaPsk{};
    std::array<uint8_t, 16> wifiExtra{};
    bool hasWifi = false;

    uint16_t modbusPort() const { return readLe16(ioOptions, 8); }
    uint16_t ioAddressA() const { return readLe16(ioOptions, 12); }
    uint16_t ioAddressB() const { return readLe16(ioOptions, 14); }
    uint16_t webPort() const { return readLe16(block40, 0); }

    bool operator==(const DeviceConfig&) const = default;
};

// Product codes (element 2/0) and extended product codes (element 2/1) that change what a
// record holds and how it is written.
namespace product {
inline constexpr uint16_t kEightIo = 0x10;      // eight inputs and outputs
inline constexpr uint16_t kTwinSerial = 0x12;   // two serial ports sharing a parameter
inline constexpr uint16_t kWithElement38 = 0x13;
inline constexpr uint16_t kWifi = 0x15;
inline constexpr uint16_t kFourIo = 0x22;       // four inputs and outputs
inline constexpr uint16_t kEightIoExtA = 0x20;
inline constexpr uint16_t kEightIoExtB = 0x21;
inline constexpr uint16_t kFourIoExt = 0x22;
inline constexpr uint16_t kTwinSerialExt = 0x23;
inline constexpr uint16_t kWifiExtA = 0x27;
inline constexpr uint16_t kWifiExtB = 0x28;
} // namespace product

bool hasEightIo(uint16_t code, uint16_t ext);
bool hasFourIo(uint16_t code, uint16_t ext);
bool isWifiProduct(uint16_t code, uint16_t ext);
bool isTwinSerialProduct(uint16_t code, uint16_t ext);
// The I/O products whose local ports must keep clear of the Modbus/TCP and web ports
// (CheckPorts): the eight-I/O codes and the four-I/O extended code.
bool isPortCheckedIoProduct(uint16_t code, uint16_t ext);

// Sets the I/O counts and the hasIo / hasElement38 / hasWifi flags from the product codes
// known so far (run after every type-2 element).
void applyProductRules(DeviceConfig& c);

// Version-dependent adjustments after an accepted reply: `model` is reply header byte 16,
// v1..v3 bytes 17..19.
void ApplyModelRules(DeviceConfig& c, uint8_t model, uint8_t v1, uint8_t v2, uint8_t v3);

// The element stream of a record. The record itself is not changed: the PSK derivation,
// the wifiExtra default and the serial-parameter adjustment act on the stream's copy.
// One table of {element, index, field} drives this and DecodeElements.
Bytes EncodeElements(const DeviceConfig& c, const ProtocolSettings& settings);

enum class DecodeStatus {
    Ok,
    Truncated, // an element runs past the end of the stream (trace fixed::kElementOverrun)
    BadLength, // an element shorter than 8 bytes or longer than the data area allows (the same)
    BadCrc,    // an element's CRC is wrong (trace fixed::kElementCrc)
};
// Fills `out` from a deciphered stream, element by element, on top of what it holds.
DecodeStatus DecodeElements(ByteView stream, DeviceConfig& out);
const char* decodeStatusText(DecodeStatus s);

} // namespace mst::netcfg
