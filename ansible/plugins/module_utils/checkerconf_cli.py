# -*- coding: utf-8 -*-
# What both modules share: how checkerconf-cli is started and how its JSON is
# read. No rule of the shop lives here; every decision is the program's.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json

# The options every module takes: where the program is and how it reaches the
# shop's modules. A password goes to the program through its environment,
# never its arguments, which other users of the computer can see.
COMMON_ARGUMENT_SPEC = dict(
    cli=dict(type='str', default='checkerconf-cli'),
    simulate=dict(type='bool', default=False),
    password_file=dict(type='path', no_log=False),
    password=dict(type='str', no_log=True),
)

COMMON_MUTUALLY_EXCLUSIVE = [['password', 'password_file']]

# The variable the program reads a module password from.
PASSWORD_VARIABLE = 'CHECKERCONF_PASSWORD'


def command(module, name, *arguments):
    """The program's command line: its path, the command, its arguments, and
    the options of the shop's connection (never a password)."""
    program = module.get_bin_path(module.params['cli'], required=True)
    argv = [program, name] + list(arguments) + ['--json', '--quiet']
    if module.params['simulate']:
        argv.append('--simulate')
    if module.params['password_file']:
        argv += ['--password-file', module.params['password_file']]
    return argv


def run(module, argv):
    """Runs the program; returns its exit code, its parsed JSON (None when it
    printed none) and its messages."""
    environment = {}
    if module.params['password'] is not None:
        environment[PASSWORD_VARIABLE] = module.params['password']
    rc, out, err = module.run_command(argv, environ_update=environment, check_rc=False)
    try:
        document = json.loads(out) if out.strip() else None
    except ValueError:
        document = None
    return rc, document, err.strip()


def failure_message(err, rc):
    """The program's own message, or its exit code where it wrote none."""
    return err or 'checkerconf-cli ended with exit code %d' % rc
