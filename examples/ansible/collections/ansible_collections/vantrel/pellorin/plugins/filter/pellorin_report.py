# -*- coding: utf-8 -*-
# SPDX-License-Identifier: MIT

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r'''
name: pellorin_report
short_description: Merge the pellorin_download results of many hosts into one report
description:
  - Takes the names of all hosts of the roll-out and builds one report with the date, the
    package and its SHA-256, and for every host its status and one row per reader.
  - A host is C(unreachable) when its C(pellorin_reach) result says so, C(failed) when
    C(pellorin_result) failed or C(pellorin_failure) names an earlier failed task, C(changed) or
    C(ok) after a run, and C(not run) when the roll-out stopped before it.
version_added: 1.0.0
author:
  - Vantrel
positional: hostvars
options:
  _input:
    description: The host names, in the order of the report.
    type: list
    elements: str
    required: true
  hostvars:
    description: Ansible's C(hostvars).
    type: dict
    required: true
  package:
    description: The package's name on the control machine.
    type: str
  package_sha256:
    description: The package's SHA-256 on the control machine.
    type: str
'''

EXAMPLES = r'''
report: "{{ ansible_play_hosts_all | vantrel.pellorin.pellorin_report(hostvars, package='update.zip') }}"
'''

RETURN = r'''
_value:
  description: The report (date, package, package_sha256, hosts with their readers).
  type: dict
'''

import datetime

READER_FIELDS = ('device', 'usb_path', 'serial', 'reader_id', 'before', 'after', 'firmware',
                 'outcome', 'code', 'message', 'detail', 'hint')


def host_entry(name, variables):
    entry = {'host': name, 'status': 'not run', 'changed': False, 'msg': '',
             'package_sha256': None, 'readers': []}
    reach = variables.get('pellorin_reach') or {}
    result = variables.get('pellorin_result') or {}
    failure = variables.get('pellorin_failure') or {}
    if reach.get('unreachable'):
        entry.update(status='unreachable', msg=reach.get('msg', ''))
        return entry
    if 'readers' in result or result.get('failed'):
        entry['readers'] = [dict((key, reader.get(key)) for key in READER_FIELDS)
                            for reader in result.get('readers') or []]
        entry['package_sha256'] = result.get('package_sha256')
        entry['changed'] = bool(result.get('changed'))
        entry['msg'] = result.get('msg', '')
        if result.get('failed'):
            entry['status'] = 'failed'
        else:
            entry['status'] = 'changed' if entry['changed'] else 'ok'
        return entry
    if failure:
        entry.update(status='failed',
                     msg='%s: %s' % (failure.get('task', ''), failure.get('msg', '')))
    return entry


def pellorin_report(hosts, hostvars, package=None, package_sha256=None):
    entries = []
    for name in hosts:
        variables = hostvars[name] if name in hostvars else {}
        entries.append(host_entry(name, variables))
    return {
        'date': datetime.datetime.now(datetime.timezone.utc).strftime('%Y-%m-%dT%H:%M:%SZ'),
        'package': package,
        'package_sha256': package_sha256,
        'hosts': entries,
    }


class FilterModule(object):
    def filters(self):
        return {'pellorin_report': pellorin_report}
