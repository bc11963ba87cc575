#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: checkerconf_shop
short_description: Brings a shop's price checkers to a declared state
description:
  - Runs C(checkerconf-cli apply) on the shop's computer. The program searches
    the shop's LAN, compares every checker with the declared state and changes
    only what differs, first the address by MAC, then the module's profile.
    A checker already as declared gets nothing sent, so the task is idempotent.
  - Before the first change the program saves a backup of what it changes on
    the shop's computer; C(checkerconf-cli restore) puts it back.
  - The module holds no rule of its own. Every decision (what differs, what is
    refused, whether the shop is as declared) is the program's, read from its
    JSON.
  - Check mode is the program's C(--dry-run), which sends nothing.
version_added: 1.0.0
author:
  - checkerconf developers
options:
  all:
    description:
      - What every checker the search finds is to have. C(mode) goes to the
        checkers that have display modes.
    type: dict
    suboptions:
      server:
        description: The checkers' server address, four decimal numbers.
        type: str
      router:
        description: The router address.
        type: str
      mask:
        description: The subnet mask.
        type: str
      mode:
        description: The display mode, C(3-line) or C(2-line).
        type: str
  checkers:
    description:
      - Checkers named by MAC (as the modules give it, C(0.36.119.10.10.20),
        or as the sticker prints it, C(00:24:77:0A:0A:14)), over what I(all)
        declares. A checker named but not found fails the task.
    type: list
    elements: dict
    suboptions:
      mac:
        description: The checker's MAC.
        type: str
        required: true
      ip:
        description: Its address, given by its MAC.
        type: str
      server:
        description: Its server address.
        type: str
      router:
        description: Its router address.
        type: str
      mask:
        description: Its subnet mask.
        type: str
      mode:
        description: Its display mode, C(3-line) or C(2-line).
        type: str
      note:
        description:
          - Its note on the shop's computer (where it hangs, e.g. C(Kasa 3)),
            one line of at most 60 characters; an empty one removes it. It is
            never sent to the checker.
        type: str
  state_file:
    description:
      - A shop state file (or a backup) on the shop's computer, instead of
        I(all) and I(checkers).
    type: path
  backup_dir:
    description:
      - The folder of the backups and the journal on the shop's computer
        (by default the program's own, in the user's data folder).
    type: path
  force:
    description:
      - Gives addresses outside the shop computer's networks too.
    type: bool
    default: false
notes:
  - Windows shop computers run C(checkerconf-cli.exe apply FILE --json) with
    M(ansible.windows.win_command); see the project's docs/fleet.md.
extends_documentation_fragment:
  - checkerconf.shop.connection
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
'''

EXAMPLES = r'''
- name: Every checker to the new server
  checkerconf.shop.checkerconf_shop:
    all:
      server: 192.168.1.10
      router: 192.168.1.1
      mask: 255.255.255.0
    password_file: /etc/checkerconf/passwords

- name: One checker to its address, the KTM in its three-line mode
  checkerconf.shop.checkerconf_shop:
    checkers:
      - mac: 00:24:77:0A:0A:14
        ip: 192.168.1.40
      - mac: 0.36.119.10.10.21
        mode: 3-line

- name: The state kept on the shop's computer
  checkerconf.shop.checkerconf_shop:
    state_file: /etc/checkerconf/shop.json
'''

RETURN = r'''
changed:
  description: Something was changed; in check mode, something would be.
  returned: always
  type: bool
checkers:
  description:
    - One record per checker, as C(checkerconf-cli apply --json) gives it.
  returned: when the program searched
  type: list
  elements: dict
  contains:
    mac:
      description: The MAC as the modules give it.
      type: str
    mac_hex:
      description: The same MAC in colon hex.
      type: str
    ip:
      description: Where the search found it; null when it did not.
      type: str
    changed:
      description: It was changed (in check mode, would be).
      type: bool
    outcome:
      description: >-
        changed, unchanged, planned (check mode), not-found, refused,
        needs-repair, shared-address, unanswered, not-backed-up, or a device
        code (denied, unreachable, ...).
      type: str
    message:
      description: The program's message in Polish; empty when all went well.
      type: str
    before:
      description: Its ip, server, router, mask and mode as found.
      type: dict
    declared:
      description: What the state declares for it; null where nothing.
      type: dict
    after:
      description: As it is now (in check mode, would be).
      type: dict
  sample:
    - mac: 2.0.0.1.0.1
      mac_hex: 02:00:00:01:00:01
      ip: 192.168.1.21
      changed: true
      outcome: changed
      message: ""
      before: {ip: 192.168.1.21, server: 0.0.0.1, router: 0.0.0.1, mask: 255.255.255.0, mode: null}
      declared: {ip: null, server: 192.168.1.10, router: null, mask: null, mode: null}
      after: {ip: 192.168.1.21, server: 192.168.1.10, router: 0.0.0.1, mask: 255.255.255.0, mode: null}
backup:
  description: The backup the program saved before its changes, on the shop's computer.
  returned: always
  type: str
  sample: /home/shop/.local/share/checkerconf/kopie/2026-12-18_09-30-00-000_stan-sklepu.json
rc:
  description: The program's exit code.
  returned: always
  type: int
'''

import json
import os
import tempfile

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.checkerconf.shop.plugins.module_utils.checkerconf_cli import (
    COMMON_ARGUMENT_SPEC,
    COMMON_MUTUALLY_EXCLUSIVE,
    command,
    failure_message,
    run,
)

SETTINGS = dict(
    server=dict(type='str'),
    router=dict(type='str'),
    mask=dict(type='str'),
    mode=dict(type='str'),
)


def declared(values):
    """What a part of the state declares: the options given, no others."""
    return dict((key, value) for key, value in (values or {}).items() if value is not None)


def state_document(params):
    """The state file the program reads, from the task's options."""
    document = {'format': 'checkerconf-stan-sklepu', 'version': 1}
    if params['all']:
        document['all'] = declared(params['all'])
    if params['checkers']:
        document['checkers'] = [declared(checker) for checker in params['checkers']]
    return document


def failures(checkers):
    """The program's message of each checker not brought to its state."""
    return ['%s (%s): %s' % (checker.get('mac'), checker.get('ip') or '?', checker.get('message'))
            for checker in checkers
            if checker.get('outcome') not in ('changed', 'unchanged', 'planned')]


def diff_of(checkers):
    """Before and after of each checker that changes (or would)."""
    return [dict(before_header=checker.get('mac'), after_header=checker.get('mac'),
                 before=checker.get('before'), after=checker.get('after'))
            for checker in checkers if checker.get('changed')]


def main():
    argument_spec = dict(
        all=dict(type='dict', options=SETTINGS),
        checkers=dict(type='list', elements='dict',
                      options=dict(mac=dict(type='str', required=True), ip=dict(type='str'),
                                   note=dict(type='str'), **SETTINGS)),
        state_file=dict(type='path'),
        backup_dir=dict(type='path'),
        force=dict(type='bool', default=False),
    )
    argument_spec.update(COMMON_ARGUMENT_SPEC)
    module = AnsibleModule(
        argument_spec=argument_spec,
        mutually_exclusive=COMMON_MUTUALLY_EXCLUSIVE + [['state_file', 'all'], ['state_file', 'checkers']],
        required_one_of=[['all', 'checkers', 'state_file']],
        supports_check_mode=True,
    )
    params = module.params

    path = params['state_file']
    if not path:
        handle, path = tempfile.mkstemp(prefix='checkerconf-', suffix='.json', dir=module.tmpdir)
        with os.fdopen(handle, 'w') as state:
            json.dump(state_document(params), state)

    arguments = [path]
    if module.check_mode:
        arguments.append('--dry-run')
    if params['backup_dir']:
        arguments += ['--backup-dir', params['backup_dir']]
    if params['force']:
        arguments.append('--force')
    rc, document, err = run(module, command(module, 'apply', *arguments))

    if not isinstance(document, dict):
        module.fail_json(msg=failure_message(err, rc), rc=rc, changed=False)
    result = dict(
        changed=bool(document.get('changed')),
        checkers=document.get('checkers', []),
        backup=document.get('backup'),
        rc=rc,
    )
    if module._diff:
        result['diff'] = diff_of(result['checkers'])
    if rc != 0:
        module.fail_json(msg=' '.join([failure_message(err, rc)] + failures(result['checkers'])), **result)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
