/*
 * Edits a working copy of one Wi-Fi record's enterprise settings and stores it when the operator
 * accepts. load fills m_held from the record; onInit copies that to m_edit and fills the controls.
 * Change handlers keep m_edit in step with the lists, while the text edits are read when the
 * method changes and again in onOk. applyMethodSelection turns the chosen method into enabled,
 * visible and limited controls. load must come before the window opens, because without a record
 * onInit offers nothing and onOk stores nothing.
 */
#include "ui/enterprise_settings_dlg.h"

#include <utility>

namespace mst::ui {

using namespace mst::wifi;

namespace {
// The title of the program's own message boxes (the framework's length check).
constexpr const char* kProgramTitle = "MobileSetupTool";
// Replaces the template's WEP-LEAP wording for ModuleKind::Other, where the same list feeds
// wpaEncryption instead of wepLeapAuthentication.
constexpr Text kKindFourAuthenticationLabel{"Encryption : ", ""};

// Finds the edit to focus when the length check refuses a text.
int editOf(EnterpriseText t)
{
    switch (t) {
    case EnterpriseText::EapId: return CEnterpriseSettingsDlg::kEapId;
    case EnterpriseText::EapPassword: return CEnterpriseSettingsDlg::kEapPassword;
    case EnterpriseText::CaCert: return CEnterpriseSettingsDlg::kCaCert;
    case EnterpriseText::ClientCert: return CEnterpriseSettingsDlg::kClientCert;
    case EnterpriseText::PrivateKey: return CEnterpriseSettingsDlg::kPrivateKey;
    }
    // Reached only by a value outside the enumerators; it gives every path a return.
    return CEnterpriseSettingsDlg::kEapId;
}
} // namespace

const DialogTemplate& CEnterpriseSettingsDlg::resource()
{
    using K = ControlKind;
    // Labels end at 16 + 250 = 266 and fields start at 272, a gap of 6. Fields end at 272 + 232 =
    // 504, which leaves 16 of the width of 520, the same as the left margin. Rows are 34 apart and
    // 26 high.
    constexpr int kLabelX = 16, kLabelW = 250, kFieldX = 272, kFieldW = 232, kRowH = 26;
    auto label = [](int id, const char* text, int y) {
        return ControlTemplate{id, K::Label, {text, ""}, 0, StyleRight, {kLabelX, y, kLabelW, kRowH}};
    };
    auto field = [](int id, ControlKind kind, int y, uint32_t style = StyleNone) {
        return ControlTemplate{id, kind, {"", ""}, 0, style, {kFieldX, y, kFieldW, kRowH}};
    };
    // Built once, on the first call. It has to be static because Dialog keeps a reference to the
    // template, not a copy.
    static const DialogTemplate kTemplate{
        163,
        {"Enterprise  Settings", ""},
        520,
        450,
        0,
        {
            label(kMethodLabel, "Enterprise Security : ", 16),
            field(kMethod, K::ComboBox, 16),
            label(kWpaTypeLabel, "WPA Type : ", 50),
            field(kWpaType, K::ComboBox, 50, StyleDisabled),
            label(kEapIdLabel, "EAP ID : ", 84),
            field(kEapId, K::Edit, 84),
            label(kEapPasswordLabel, "EAP PASSWORD : ", 118),
            // The password is a secret: the edit hides what is typed.
            field(kEapPassword, K::Edit, 118, StylePassword),
            label(kAuthenticationLabel, "Wi-Fi Authentication for WEP-LEAP : ", 152),
            field(kAuthentication, K::ComboBox, 152),
            label(kCaCertLabel, "CA Certificate File Name : ", 186),
            field(kCaCert, K::Edit, 186),
            label(kClientCertLabel, "Client Certificate File Name : ", 220),
            field(kClientCert, K::Edit, 220),
            label(kPrivateKeyLabel, "Private Key File Name : ", 254),
            field(kPrivateKey, K::Edit, 254),
            label(kFastProvisioningLabel, "EAP-FAST Provisioning Type : ", 288),
            field(kFastProvisioning, K::ComboBox, 288),
            label(kFastServersLabel, "Maximum of EAP-FAST Servers : ", 322),
            field(kFastServers, K::ComboBox, 322),
            {kAccept, K::Button, {"Accept", ""}, 145, StyleDefault, {124, 370, 130, 60}},
            {kCancel, K::Button, {"Cancel", ""}, 132, StyleNone, {266, 370, 130, 60}},
        }};
    return kTemplate;
}

CEnterpriseSettingsDlg::CEnterpriseSettingsDlg(Host& host) : Dialog(host, resource()) {}

// Keeps a pointer to the record, so the later store goes into the caller's object. The callback is
// replaced on every load, so passing an empty one drops the previous opener.
void CEnterpriseSettingsDlg::load(WifiSettings& entry0, ModuleKind kind, RefreshOpener refreshOpener)
{
    m_record = &entry0;
    m_kind = kind;
    m_refreshOpener = std::move(refreshOpener);
    m_held = loadEnterprise(entry0, kind);
    m_edit = m_held;
}

bool CEnterpriseSettingsDlg::handle(int id, Event event)
{
    static constexpr Handler<CEnterpriseSettingsDlg> kTable[] = {
        {kMethod, Event::SelectionChanged, &CEnterpriseSettingsDlg::onMethodChanged},
        {kWpaType, Event::SelectionChanged, &CEnterpriseSettingsDlg::onWpaTypeChanged},
        {kAuthentication, Event::SelectionChanged, &CEnterpriseSettingsDlg::onAuthenticationChanged},
        {kFastProvisioning, Event::SelectionChanged, &CEnterpriseSettingsDlg::onFastProvisioningChanged},
        {kFastServers, Event::SelectionChanged, &CEnterpriseSettingsDlg::onFastServersChanged},
    };
    // The buttons have no rows here, so they fall through to Dialog::dispatch, which calls onOk or
    // onCancel.
    return dispatchTable<CEnterpriseSettingsDlg>(this, kTable, id, event);
}

void CEnterpriseSettingsDlg::onInit()
{
    auto& v = view();
    v.setIcon(kAccept, 145);
    v.setIcon(kCancel, 132);
    // Attaching again without a new load starts from the last loaded or accepted values, not from
    // edits that a cancelled opening left in m_edit.
    m_edit = m_held;
    // Without a record module (none identified yet, or an element module) the window offers
    // nothing and Accept stores nothing.
    if (!hasEnterpriseSettings(m_kind) || !m_record) return;

    const bool kindFour = m_kind == ModuleKind::Other;
    if (kindFour) {
        // The template creates this list disabled; only this module kind has it enabled during
        // set-up.
        v.setEnabled(kWpaType, true);
        showGroup(kFastProvisioningLabel, kFastProvisioning, false);
        showGroup(kFastServersLabel, kFastServers, false);
        v.setText(kAuthenticationLabel, kKindFourAuthenticationLabel.en);
    }

    // Each list gets its items before its selection, since a selection is an index into them.
    v.setItems(kMethod, eapMethodList(m_kind));
    v.setItems(kWpaType, eapWpaTypeList(m_kind));
    v.setItems(kAuthentication, eapAuthenticationList(m_kind));
    v.setSelection(kWpaType, wpaTypeSelection(m_edit, m_kind));
    v.setSelection(kAuthentication, authenticationSelection(m_edit, m_kind));
    if (!kindFour) {
        v.setItems(kFastProvisioning, fastProvisioningList());
        v.setItems(kFastServers, fastServerList());
        const int provisioning = fastProvisioningSelection(m_edit);
        const int servers = fastServerSelection(m_edit);
        v.setSelection(kFastProvisioning, provisioning);
        v.setSelection(kFastServers, servers);
        // What the lists show is what Accept stores: an out-of-range provisioning type shows
        // (and becomes) "Unauthenticated", a server count of 0 shows (and becomes) "001".
        m_edit.fastProvisioning = provisioning;
        // Index 0 stands for one server, so index 2 stores 3. A selection of -1 leaves the loaded
        // count alone.
        if (servers >= 0) m_edit.fastServers = servers + 1;
    }
    v.setSelection(kMethod, methodSelection(m_edit, m_kind));

    v.setText(kEapId, m_edit.eapId);
    v.setText(kEapPassword, m_edit.eapPassword);
    v.setText(kCaCert, m_edit.caCert);
    v.setText(kClientCert, m_edit.clientCert);
    v.setText(kPrivateKey, m_edit.privateKey);
    // Has to come last: it reads the method, the authentication, the identity and the password
    // back from the controls. Run before the texts were set, it would overwrite the loaded
    // identity and password in m_edit.
    applyMethodSelection();
}

void CEnterpriseSettingsDlg::showGroup(int labelId, int controlId, bool visible)
{
    view().setVisible(labelId, visible);
    view().setVisible(controlId, visible);
}

// applyMethod makes the decisions and may change m_edit; this method carries the answer to the
// controls. Parts of the answer that are not set leave their controls as they are.
void CEnterpriseSettingsDlg::applyMethodSelection()
{
    auto& v = view();
    // The method may empty or cut the identity and password as they stand in their edits.
    m_edit.eapId = v.text(kEapId);
    m_edit.eapPassword = v.text(kEapPassword);
    const MethodView mv = applyMethod(m_edit, m_kind, v.selection(kMethod), v.selection(kAuthentication));

    v.setEnabled(kEapId, mv.idPasswordEnabled);
    v.setEnabled(kEapPassword, mv.idPasswordEnabled);
    // Tests whether a limit is present, not whether it is nonzero: a limit of 0 would be passed on
    // and means no limit to the view.
    if (mv.idPasswordLimit) {
        v.setLengthLimit(kEapId, *mv.idPasswordLimit);
        v.setLengthLimit(kEapPassword, *mv.idPasswordLimit);
    }
    // The edits must follow m_edit here, because onOk reads them again: text left standing in them
    // would bring back what the method had just emptied or cut.
    if (mv.clearIdPassword || mv.cutIdPasswordTo32) {
        v.setText(kEapId, m_edit.eapId);
        v.setText(kEapPassword, m_edit.eapPassword);
    }
    // When present, this sets all six groups, including the two EAP-FAST ones that onInit hides
    // for ModuleKind::Other.
    if (mv.groups) {
        const EnterpriseGroups& g = *mv.groups;
        showGroup(kCaCertLabel, kCaCert, g.caCert);
        showGroup(kClientCertLabel, kClientCert, g.clientCert);
        showGroup(kPrivateKeyLabel, kPrivateKey, g.privateKey);
        showGroup(kFastProvisioningLabel, kFastProvisioning, g.fastProvisioning);
        showGroup(kFastServersLabel, kFastServers, g.fastServers);
        showGroup(kAuthenticationLabel, kAuthentication, g.authentication);
    }
    if (mv.wpaTypeSelection) v.setSelection(kWpaType, *mv.wpaTypeSelection);
    if (mv.listsEnabled) {
        v.setEnabled(kWpaType, *mv.listsEnabled);
        v.setEnabled(kAuthentication, *mv.listsEnabled);
    }
}

void CEnterpriseSettingsDlg::onMethodChanged()
{
    if (hasEnterpriseSettings(m_kind)) applyMethodSelection();
}

void CEnterpriseSettingsDlg::onWpaTypeChanged()
{
    // The list index is not the stored value, so kindFourWpaType converts it. For the other kinds
    // a change here stores nothing.
    if (m_kind == ModuleKind::Other) m_edit.wpaType = kindFourWpaType(view().selection(kWpaType));
}

void CEnterpriseSettingsDlg::onAuthenticationChanged()
{
    const int selection = view().selection(kAuthentication);
    // One list serves two fields, and the module kind decides which of them takes the index.
    if (m_kind == ModuleKind::Other) m_edit.wpaEncryption = selection;
    else if (hasEnterpriseSettings(m_kind)) m_edit.wepLeapAuthentication = selection;
}

void CEnterpriseSettingsDlg::onFastProvisioningChanged()
{
    m_edit.fastProvisioning = view().selection(kFastProvisioning);
}

void CEnterpriseSettingsDlg::onFastServersChanged()
{
    // The list counts from 0 and the setting from 1: the first row, "001", stores 1.
    m_edit.fastServers = view().selection(kFastServers) + 1;
}

void CEnterpriseSettingsDlg::onOk()
{
    // The same condition under which onInit leaves the window empty. It still ends with IDOK, but
    // the opener is not told, as nothing was stored.
    if (!hasEnterpriseSettings(m_kind) || !m_record) {
        endDialog(IDOK);
        return;
    }
    auto& v = view();
    // Accept reads at most 65 characters of each text (63 of the password); what is longer
    // than a field takes is refused below.
    auto read = [&](int id, std::size_t most) { return v.text(id).substr(0, most); };
    m_edit.eapId = read(kEapId, kReadTextLength);
    m_edit.eapPassword = read(kEapPassword, kReadPasswordLength);
    m_edit.caCert = read(kCaCert, kReadTextLength);
    m_edit.clientCert = read(kClientCert, kReadTextLength);
    m_edit.privateKey = read(kPrivateKey, kReadTextLength);
    // applyMethodSelection can move this list from code, so the value is taken from the list
    // itself rather than trusting that onWpaTypeChanged has run.
    if (m_kind == ModuleKind::Other) m_edit.wpaType = kindFourWpaType(v.selection(kWpaType));

    // A refusal returns before anything is stored. The window stays open, the record and m_held
    // keep their values, and the next accept reads the edits afresh.
    if (auto refusal = enterpriseLengthCheck(m_edit)) {
        host().messageBox(refusal->message, kProgramTitle, MessageButtons::Ok, MessageIcon::Warning);
        v.setFocus(editOf(refusal->text));
        return;
    }

    // The store comes first because the refresh is worked out from the updated record. The opener
    // is told before the window ends.
    storeEnterprise(m_edit, m_kind, *m_record);
    m_held = m_edit;
    if (m_refreshOpener) m_refreshOpener(refreshAfterEnterprise(*m_record, m_kind));
    endDialog(IDOK);
}

} // namespace mst::ui
