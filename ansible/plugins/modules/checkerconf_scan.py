#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: checkerconf_scan
short_description: Lists a shop's price checkers
description:
  - Runs C(checkerconf-cli scan --json) on the shop's computer and returns
    its records, each naming the shop's computer and the time of the search,
    so that a fleet's records can be put together. It never changes anything.
  - A module that refused every password given still leaves its record
    (state C(password-protected)); the task then warns with the program's message.
version_added: 1.0.0
author:
  - checkerconf developers
extends_documentation_fragment:
  - checkerconf.shop.connection
attributes:
  check_mode:
    support: full
  diff_mode:
    support: none
'''

EXAMPLES = r'''
- name: The shop's checkers
  checkerconf.shop.checkerconf_scan:
    password_file: /etc/checkerconf/passwords
  register: shop

- name: Those whose settings are marked erroneous
  ansible.builtin.debug:
    msg: "{{ shop.checkers | selectattr('state', 'equalto', 'settings-error') | map(attribute='ip') | list }}"
'''

RETURN = r'''
checkers:
  description:
    - One record per checker, as C(checkerconf-cli scan --json) gives it
      (ip, mac, mac_hex, server, router, mask, type, state, unread, outcome,
      message, host, time).
  returned: always
  type: list
  elements: dict
  sample:
    - ip: 192.168.1.21
      mac: 2.0.0.1.0.1
      mac_hex: 02:00:00:01:00:01
      server: 192.168.1.10
      router: 192.168.1.1
      mask: 255.255.255.0
      type: KR/KS/KT
      state: reachable
      unread: []
      outcome: ok
      message: ""
      host: shop-17
      time: "2026-12-18T09:30:00+01:00"
exit_code:
  description: >-
    The program's exit code: 0, or 3 when a module refused every password
    given (its record says C(denied)); the task then warns.
  returned: always
  type: int
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.checkerconf.shop.plugins.module_utils.checkerconf_cli import (
    COMMON_ARGUMENT_SPEC,
    COMMON_MUTUALLY_EXCLUSIVE,
    command,
    failure_message,
    run,
)


def main():
    module = AnsibleModule(
        argument_spec=dict(COMMON_ARGUMENT_SPEC),
        mutually_exclusive=COMMON_MUTUALLY_EXCLUSIVE,
        supports_check_mode=True,
    )
    rc, document, err = run(module, command(module, 'scan'))
    if not isinstance(document, list):
        module.fail_json(msg=failure_message(err, rc), rc=rc, changed=False)
    # Records and an exit code that is not 0: a module refused the passwords,
    # which its record says; the others were read whole.
    if rc != 0:
        module.warn(failure_message(err, rc))
    module.exit_json(changed=False, checkers=document, exit_code=rc)


if __name__ == '__main__':
    main()
