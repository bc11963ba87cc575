# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
name: csv_line
short_description: One CSV line of a record's fields
description:
  - The values of I(columns) in a record (a dict), or a list of values, as one
    CSV line, quoted as RFC 4180 has it; a missing or null value is an empty
    cell. A cell that a spreadsheet would run as a formula (beginning with
    C(=), C(+), C(-), C(@), a tab or a carriage return) gets a leading
    apostrophe, as the program's own CSV does.
version_added: 1.0.0
options:
  _input:
    description: The record, or the values.
    type: raw
    required: true
  columns:
    description: The keys of the record, in order.
    type: list
    elements: str
'''

EXAMPLES = r'''
- ansible.builtin.debug:
    msg: "{{ {'ip': '192.168.1.20', 'mac': '2.0.0.0.0.1'} | checkerconf.shop.csv_line(['ip', 'mac']) }}"
'''

RETURN = r'''
_value:
  description: The line, without its line end.
  type: str
'''

import csv
import io

from ansible.module_utils.six import text_type


def _cell(value):
    if value is None:
        return ''
    if isinstance(value, bool):
        text = 'true' if value else 'false'
    elif isinstance(value, (list, tuple)):
        text = ' '.join(_cell(item) for item in value)
    else:
        text = text_type(value)
    if text[:1] in ('=', '+', '-', '@', '\t', '\r'):
        text = "'" + text
    return text


def csv_line(record, columns=None):
    values = [record.get(column) for column in columns] if columns is not None else record
    out = io.StringIO()
    csv.writer(out, lineterminator='').writerow([_cell(value) for value in values])
    return out.getvalue()


class FilterModule(object):
    def filters(self):
        return {'csv_line': csv_line}
