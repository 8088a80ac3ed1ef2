#pragma once
// The enterprise (802.1X / EAP) part of a Wi-Fi settings record as the enterprise settings
// window edits it: loading from the record, the lists and method tables per module kind,
// the length check of Accept and storing back, and what the Wi-Fi window's lists show
// afterwards. Record modules only (kinds 2, 3, 4); for other kinds nothing is loaded or stored.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wifi/wifi_settings.h"

namespace mst::wifi {

// EAPTYPE values.
enum class EapType : int { None = 0, Peap = 1, Tls = 2, Ttls = 3, Leap = 4, Fast = 5 };

// The window's fields. Numbers are the digits of their record fields; -1 stands for a record
// byte that held no digit, and is stored back as the byte it was.
struct EnterpriseSettings {
    int eapType = 0;               // EAPTYPE (EapType)
    int encryption = 0;            // ENCRYPTION: Wi-Fi Encryption index
    int wpaType = 0;               // WPAAUTH: 0 None, 1 WPA-PSK, 2 WPA2-PSK, 3 WPA-ENT, 4 WPA2-ENT
    int wpaEncryption = 0;         // WPAENC; kind 4: 0 TKIP, 1 AES
    int wepLeapAuthentication = 0; // AUTHENTICATION (kinds 2, 3): Wi-Fi Authentication index
    int fastProvisioning = 0;      // FASTPROVISION (kinds 2, 3): 0 Unauthenticated, 1 Authenticated, 2 Either
    int fastServers = 0;           // FASTSERVERS (kinds 2, 3): 1..255
    std::string eapId;             // EAPID
    std::string eapPassword;       // EAPPASSWORD
    std::string caCert;            // CACERT
    std::string clientCert;        // CLIENTCERT
    std::string privateKey;        // PRIVATEKEY
    bool operator==(const EnterpriseSettings&) const = default;
};

// Kinds 2, 3 and 4 have enterprise settings; 0 and 1 have none.
bool hasEnterpriseSettings(ModuleKind kind);

// The fields of `record`. A text ends at its first space, CR, LF or zero byte (the record pads
// its texts with CR LF and spaces), so an identity of two words loads as its first word.
EnterpriseSettings loadEnterprise(const WifiSettings& record, ModuleKind kind);

// ---- The window's lists

// Positions in the EAP method list of kinds 2 and 3 (INC offers the first four).
enum class EapMethod : int { None = 0, Peap, Tls, Ttls, WepLeap, WpaLeap, WpaFast, Wpa2Fast };
std::vector<std::string> eapMethodList(ModuleKind kind);
std::vector<std::string> eapWpaTypeList(ModuleKind kind);
// Kinds 2, 3: the Wi-Fi Authentication list; kind 4: WPA encryption "TKIP", "AES".
std::vector<std::string> eapAuthenticationList(ModuleKind kind);
std::vector<std::string> fastProvisioningList();
// "001" .. "255".
std::vector<std::string> fastServerList();

// Selections when the window opens (-1 none).
int methodSelection(const EnterpriseSettings& s, ModuleKind kind);
int wpaTypeSelection(const EnterpriseSettings& s, ModuleKind kind);
int authenticationSelection(const EnterpriseSettings& s, ModuleKind kind);
int fastProvisioningSelection(const EnterpriseSettings& s); // 0 when out of range
int fastServerSelection(const EnterpriseSettings& s);       // first entry below 2, none above 255
// Kind 4: the WPA type a position of the WPA type list stands for (0 -> 0, 1 -> 3, 2 -> 4).
int kindFourWpaType(int selection);

// ---- Applying the method selection

// The groups of label and control that a method shows; all others are hidden.
struct EnterpriseGroups {
    bool caCert = false;
    bool clientCert = false;
    bool privateKey = false;
    bool fastProvisioning = false;
    bool fastServers = false;
    bool authentication = false; // WEP-LEAP authentication (kind 4: encryption)
    bool operator==(const EnterpriseGroups&) const = default;
};

// What the window shows after a method was selected; empty members leave controls as they are.
struct MethodView {
    bool idPasswordEnabled = false;
    bool clearIdPassword = false;          // "None": identity and password emptied
    std::optional<int> idPasswordLimit;    // edit limit of identity and password
    bool cutIdPasswordTo32 = false;        // LEAP: longer texts cut to 32 characters
    std::optional<EnterpriseGroups> groups;
    std::optional<int> wpaTypeSelection;   // the WPA type list shows this
    std::optional<bool> listsEnabled;      // kind 4: the WPA type and encryption lists
    bool operator==(const MethodView&) const = default;
};
// Sets the fields the method stands for in `s` and says what to show. `authenticationSelection`
// is the WEP-LEAP authentication list's selection (it becomes the authentication field).
MethodView applyMethod(EnterpriseSettings& s, ModuleKind kind, int selection, int authenticationSelection);
inline constexpr std::size_t kLeapTextLength = 32;

// ---- Accept

// The most characters Accept reads from each edit, and the most the fields take.
inline constexpr std::size_t kReadTextLength = 65;     // identity and file names
inline constexpr std::size_t kReadPasswordLength = 63; // password
inline constexpr std::size_t kMaxTextLength = 64;

enum class EnterpriseText { EapId, EapPassword, CaCert, ClientCert, PrivateKey };
struct LengthRefusal {
    EnterpriseText text; // the first text that is too long
    std::string message; // English only, as every enterprise text
};
// The first of the five texts longer than 64 characters, or nothing.
std::optional<LengthRefusal> enterpriseLengthCheck(const EnterpriseSettings& s);
// "Please enter no more than 64 characters."
std::string tooManyCharactersMessage(std::size_t limit);

// Writes the texts (zero-filled to their widths) and the digits into `record`. Kinds 2 and 3
// also write AUTHENTICATION, FASTPROVISION and FASTSERVERS. Other kinds: nothing.
void storeEnterprise(const EnterpriseSettings& s, ModuleKind kind, WifiSettings& record);

// What the Wi-Fi settings window's lists show after an Accept; empty members stay as they are.
struct WifiWindowRefresh {
    std::optional<int> encryptionSelection;     // Wi-Fi Encryption (kinds 2, 3)
    std::optional<int> authenticationSelection; // Wi-Fi Authentication (kinds 2, 3)
    std::optional<int> wpaEncryptionSelection;  // WPA Encryption (kind 4)
    std::vector<std::string> wpaAuthenticationItems; // WPA Authentication, refilled
    int wpaAuthenticationSelection = -1;
    bool operator==(const WifiWindowRefresh&) const = default;
};
WifiWindowRefresh refreshAfterEnterprise(const WifiSettings& record, ModuleKind kind);

} // namespace mst::wifi
