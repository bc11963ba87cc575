# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):
    # The options of every module: where the program is and how it reaches the shop.
    DOCUMENTATION = r'''
options:
  password_file:
    description:
      - A file on the shop's computer with the modules' passwords, one a line.
    type: path
  password:
    description:
      - One module password, handed to the program through its environment
        (C(CHECKERCONF_PASSWORD)), never its arguments.
    type: str
  cli:
    description:
      - The program, by name on the PATH or by its path.
    type: str
    default: checkerconf-cli
  simulate:
    description:
      - Works on the program's persistent demo shop (kept in the user's data
        folder) instead of the LAN, for trying and tests.
    type: bool
    default: false
'''
