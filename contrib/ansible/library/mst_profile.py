#!/usr/bin/python3
# Ansible module: applies a MobileSetupTool printer profile to one printer with
# `mst profile apply --json` (`--dry-run` in check mode).

DOCUMENTATION = r"""
---
module: mst_profile
short_description: Apply a MobileSetupTool printer profile to a printer
description:
  - Runs C(mst profile apply --json) on the machine the task runs on (the one the printer is
    attached to), which reads the printer, writes only the settings that differ from the
    profile and reads them back.
  - C(changed) is true exactly when a setting was written (in check mode, when one would be).
    Applying the same profile again reports C(changed=false).
  - In check mode C(--dry-run) is passed: the printer is read, nothing is written.
options:
  profile:
    description: The profile, as C(mst profile export) writes it.
    type: path
    required: true
  port:
    description: The printer's port as C(mst --port) takes it (COM1..COM9, USB, a tty path, tcp:HOST[:PORT]).
    type: str
    required: true
  secrets:
    description:
      - A secrets file with the Wi-Fi module's keys (wep1=..wep4=, wpa=, eap-password= lines), as
        C(mst wifi set --secrets-file) takes it. Keys are never module arguments.
    type: path
  map:
    description: COM names mapped to devices, COMn=PATH (C(mst --map)).
    type: list
    elements: str
    default: []
  mst:
    description: The mst program (found on PATH when not given).
    type: path
requirements:
  - mst (MobileSetupTool) on the managed machine
"""

EXAMPLES = r"""
- name: Configure the printers on the packing line
  mst_profile:
    profile: /etc/mobilesetuptool/packing.json
    port: "{{ item }}"
    secrets: /root/packing-secrets
  loop: [COM1, COM3, USB]
"""

RETURN = r"""
settings:
  description: One entry per setting of the profile, as mst reports it.
  returned: always
  type: list
  elements: dict
  sample: [{"name": "options.leftMargin", "status": "applied", "from": 0, "to": 8, "message": null}]
port:
  description: The port.
  returned: always
  type: str
"""

import json

from ansible.module_utils.basic import AnsibleModule


def main():
    module = AnsibleModule(
        argument_spec=dict(
            profile=dict(type="path", required=True),
            port=dict(type="str", required=True),
            secrets=dict(type="path"),
            map=dict(type="list", elements="str", default=[]),
            mst=dict(type="path"),
        ),
        supports_check_mode=True,
    )
    p = module.params
    mst = p["mst"] or module.get_bin_path("mst", required=True)
    cmd = [mst, "--json", "--port", p["port"]]
    for entry in p["map"]:
        cmd += ["--map", entry]
    cmd += ["profile", "apply", p["profile"]]
    if p["secrets"]:
        cmd += ["--secrets-file", p["secrets"]]
    if module.check_mode:
        cmd.append("--dry-run")

    rc, out, err = module.run_command(cmd)
    try:
        result = json.loads(out)
    except ValueError:
        module.fail_json(msg="mst did not answer with JSON", rc=rc, stderr=err)
    if not isinstance(result, dict):
        module.fail_json(msg="mst answered with something other than one object", rc=rc)
    settings = result.get("settings", [])
    if rc != 0:
        module.fail_json(
            msg=result.get("error", "mst profile apply failed"),
            detail=result.get("detail", ""),
            rc=rc,
            port=p["port"],
            settings=settings,
            changed=bool(result.get("changed", False)),
        )
    module.exit_json(changed=bool(result.get("changed", False)), port=p["port"], settings=settings)


if __name__ == "__main__":
    main()
