# -*- coding: utf-8 -*-
# SPDX-License-Identifier: MIT

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r'''
module: pellorin_download
short_description: Download a file or a package into the barcode readers of a host
description:
  - Runs C(pellorin --json) on the managed host and reads its events, one reader at a time or
    every attached reader at once, and returns one result per reader.
  - In check mode each reader is only planned with C(pellorin --plan); the reader is opened and
    asked who it is, nothing else is sent, and the result says what a run would write.
  - The task is C(changed) exactly when a file reached a reader (in check mode, when one would).
  - The task fails when any reader failed, when pellorin ends with a status other than 0, and
    when the pellorin program is missing.
version_added: 1.0.0
author:
  - Vantrel
requirements:
  - the pellorin program (Debian package C(pellorin)) on the managed host
options:
  file:
    description:
      - The file or zip package on the managed host.
    type: path
    required: true
  mode:
    description:
      - How the readers are attached.
    type: str
    choices: [usb, serial, vcom]
    default: usb
  devices:
    description:
      - The readers to use, as pellorin's C(--device) takes them (a node, a link to one, or a
        USB port path such as C(1-1.4)). Empty means the one reader that I(port) or the first
        match names, unless I(all_readers) is set.
    type: list
    elements: str
    default: []
  all_readers:
    description:
      - Use every reader that C(pellorin --list) shows for I(mode).
    type: bool
    default: false
  port:
    description:
      - The COM port number (pellorin's C(-p)) in the serial modes.
    type: int
  bits_per_second:
    description:
      - The RS-232 bit rate (pellorin's C(-b)).
    type: int
    choices: [57600, 115200]
  skip_current:
    description:
      - Skip firmware files whose version the reader already runs (C(--skip-current)), so that a
        second run writes nothing.
    type: bool
    default: false
  fast_reconnect:
    description:
      - End the reboot waits as soon as a reader is back (C(--fast-reconnect)). Not used when
        planning.
    type: bool
    default: false
  wait:
    description:
      - Seconds to wait for the readers to appear before the first opening (C(--wait)).
    type: int
  log_file:
    description:
      - The full log of the run (C(--log-file)) on the managed host; added to, never truncated.
    type: path
  events_file:
    description:
      - Where to keep the JSON Lines that pellorin wrote (the run's events, or the plan objects
        in check mode) on the managed host, for fetching.
    type: path
  executable:
    description:
      - The pellorin program, a name looked up in C(PATH) or a path.
    type: str
    default: pellorin
notes:
  - Long firmware runs go well with C(async) and C(poll).
  - C(--list) is read to find each reader's USB serial string; it writes nothing to a reader.
'''

EXAMPLES = r'''
- name: Update every USB reader of the host, skipping firmware that is already there
  vantrel.pellorin.pellorin_download:
    file: /var/tmp/update.zip
    all_readers: true
    skip_current: true
    fast_reconnect: true
    events_file: /var/tmp/pellorin-events.jsonl
    log_file: /var/tmp/pellorin.log
  async: 1800
  poll: 15
  register: pellorin_result

- name: Two readers on virtual COM ports, by their links
  vantrel.pellorin.pellorin_download:
    file: /srv/firmware/app.dl
    mode: vcom
    devices:
      - /dev/serial/by-path/pci-0000:00:14.0-usb-0:1.3:1.0
      - /dev/serial/by-path/pci-0000:00:14.0-usb-0:1.4:1.0
'''

RETURN = r'''
readers:
  description: One entry per reader, in the order pellorin reported them.
  returned: always
  type: list
  elements: dict
  contains:
    device:
      description: The reader's device as pellorin named it; null for the one USB reader.
      type: str
    usb_path:
      description: The reader's USB port path, where known.
      type: str
    serial:
      description: The reader's USB serial string from C(pellorin --list), where it has one.
      type: str
    reader_id:
      description: The reader's ID; 0 when it never told.
      type: int
    before:
      description: The identity the reader gave first (reader_id, app_version, boot_version,
        radio_version, file_system_version, oem_id, reader_mode); null when it never answered.
      type: dict
    after:
      description: The identity the reader gave last (after its reboots); null in check mode
        and when it never answered.
      type: dict
    outcome:
      description: C(written), C(unchanged) or C(failed); in check mode C(would write),
        C(nothing to do) or C(failed).
      type: str
    code:
      description: The reader's status code; 0 on success.
      type: int
    message:
      description: The outcome text on success, the status message otherwise.
      type: str
    detail:
      description: The device or file and the system's reason of a failure.
      type: str
    hint:
      description: What to do about a failure.
      type: str
    written:
      description: A file reached the reader (in check mode, would reach it).
      type: bool
    firmware:
      description: Each firmware file the run met, with its name, kind and the version its
        header names (where pellorin reports it); empty in check mode.
      type: list
      elements: dict
    files:
      description: In check mode, the files of the plan (name, sent, note, code, message).
      type: list
      elements: dict
  sample:
    - device: /dev/hidraw3
      usb_path: 1-1.2
      serial: CRADLE-A
      reader_id: 1000000001
      before: {reader_id: 1000000001, app_version: 310, boot_version: 105}
      after: {reader_id: 1000000001, app_version: 311, boot_version: 105}
      outcome: written
      code: 0
      message: The file was successfully downloaded.
      detail: null
      hint: null
code:
  description: pellorin's exit status (in check mode the first refused plan's); absent when
    pellorin could not be run.
  returned: when pellorin ran
  type: int
package_sha256:
  description: The SHA-256 of I(file) on the host; null when it is not there.
  returned: always
  type: str
commands:
  description: The pellorin command lines that ran.
  returned: always
  type: list
  elements: list
'''

import json
import os

from ansible.module_utils.basic import AnsibleModule

IDENTITY_FIELDS = ('reader_id', 'app_version', 'boot_version', 'radio_version',
                   'file_system_version', 'oem_id', 'reader_mode')


def parse_events(text):
    """The JSON objects of pellorin's standard output; other lines are skipped."""
    events = []
    for line in text.splitlines():
        line = line.strip()
        if not line.startswith('{'):
            continue
        try:
            value = json.loads(line)
        except ValueError:
            continue
        if isinstance(value, dict):
            events.append(value)
    return events


def parse_list(text):
    """pellorin --list lines: mode, node, USB port path and serial string ("-" for none)."""
    readers = []
    for line in text.splitlines():
        words = line.split()
        if len(words) < 4 or words[0] not in ('usb', 'serial', 'vcom'):
            continue
        serial = ' '.join(words[3:])
        readers.append({'node': words[1], 'usb_path': None if words[2] == '-' else words[2],
                        'serial': None if serial == '-' else serial})
    return readers


def identity_of(event):
    return dict((key, event.get(key)) for key in IDENTITY_FIELDS)


def listed_reader(listed, device, usb_path):
    """The --list entry of a reader, found by its USB port path or its device node."""
    for entry in listed:
        if usb_path and entry['usb_path'] == usb_path:
            return entry
    if device:
        node = os.path.realpath(device)
        for entry in listed:
            if entry['usb_path'] == device or os.path.realpath(entry['node']) == node:
                return entry
    return None


def reader_key(event):
    return event.get('device') or event.get('usb_path') or ''


def is_skip(event):
    """An event that says its file was skipped (a reader that already runs that version)."""
    marks = [event.get('event'), event.get('phase'), event.get('step')]
    marks += list(event.get('plan') or [])
    return event.get('skipped') is True or 'skipped' in marks


def was_written(events):
    """A file whose plan started has reached the reader, unless the file was skipped."""
    skipped = set(e.get('name', e.get('file')) for e in events if is_skip(e))
    return any(e.get('event') == 'file' and e.get('name') not in skipped for e in events)


def run_results(events, listed):
    """One result per reader of a download run: in summary order, else in order of done."""
    by_reader = {}
    order = []
    for event in events:
        key = reader_key(event)
        if key not in by_reader:
            by_reader[key] = []
        by_reader[key].append(event)
        if event.get('event') in ('summary', 'done') and key not in order:
            order.append(key)
    summaries = [reader_key(e) for e in events if e.get('event') == 'summary']
    if summaries:
        order = summaries
    results = []
    for key in order:
        own = by_reader.get(key, [])
        if len(order) == 1:
            # One reader: on USB its first objects may not name the device yet.
            own = events
        done = next((e for e in reversed(own) if e.get('event') == 'done'), {})
        summary = next((e for e in reversed(own) if e.get('event') == 'summary'), {})
        identities = [e for e in own if e.get('event') == 'identity']
        last = summary or done
        device = done.get('device', summary.get('device'))
        usb_path = next((e['usb_path'] for e in own if e.get('usb_path')), None)
        entry = listed_reader(listed, device, usb_path) or {}
        code = done.get('code', summary.get('code', -1))
        ok = bool(done.get('ok', summary.get('ok', False))) and code == 0
        # Newer pellorin counts the files whose download began; older, the events tell.
        if 'files_sent' in done:
            written = done['files_sent'] > 0
        else:
            written = was_written(own)
        message = summary.get('message')
        if message is None:
            message = done.get('result') if ok else done.get('message')
        results.append({
            'device': device,
            'usb_path': usb_path or entry.get('usb_path'),
            'serial': entry.get('serial'),
            'reader_id': summary.get('reader_id',
                                     identities[-1].get('reader_id') if identities else 0),
            'before': identity_of(identities[0]) if identities else last.get('identity_first'),
            'after': identity_of(identities[-1]) if identities else last.get('identity_last'),
            'firmware': last.get('firmware') or [],
            'outcome': 'failed' if not ok else ('written' if written else 'unchanged'),
            'written': written,
            'code': code,
            'message': message or '',
            'detail': done.get('detail'),
            'hint': done.get('hint'),
        })
    return results


def plan_result(plan, device, listed):
    usb_path = plan.get('usb_path')
    entry = listed_reader(listed, device if device else plan.get('device'), usb_path) or {}
    reader = plan.get('reader') or {}
    files = [dict((key, f.get(key)) for key in ('name', 'sent', 'note', 'code', 'message'))
             for f in plan.get('files') or []]
    code = plan.get('code', -1)
    would_write = any(f.get('sent') for f in files)
    if code != 0:
        outcome = 'failed'
    else:
        outcome = 'would write' if would_write else 'nothing to do'
    return {
        'device': plan.get('device', device),
        'usb_path': usb_path or entry.get('usb_path'),
        'serial': entry.get('serial'),
        'reader_id': reader.get('reader_id', 0),
        'before': identity_of(reader) if reader.get('reader_id') else None,
        'after': None,
        'firmware': [],
        'outcome': outcome,
        'written': would_write,
        'code': code,
        'message': plan.get('message') or ('' if code else outcome),
        'detail': plan.get('detail'),
        'hint': plan.get('hint'),
        'files': files,
    }


def last_line(text):
    lines = [line for line in text.splitlines() if line.strip()]
    return lines[-1] if lines else ''


def failure_text(results):
    failed = [r for r in results if r['outcome'] == 'failed']
    parts = ['%s (status %s): %s' % (r['device'] or r['usb_path'] or 'the reader', r['code'],
                                     r['message']) for r in failed]
    return '%d of %d readers failed: %s' % (len(failed), len(results), '; '.join(parts))


def find_program(module, name):
    if '/' in name:
        if os.path.isfile(name) and os.access(name, os.X_OK):
            return name
        return None
    return module.get_bin_path(name)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            file=dict(type='path', required=True),
            mode=dict(type='str', choices=['usb', 'serial', 'vcom'], default='usb'),
            devices=dict(type='list', elements='str', default=[]),
            all_readers=dict(type='bool', default=False),
            port=dict(type='int'),
            bits_per_second=dict(type='int', choices=[57600, 115200]),
            skip_current=dict(type='bool', default=False),
            fast_reconnect=dict(type='bool', default=False),
            wait=dict(type='int'),
            log_file=dict(type='path'),
            events_file=dict(type='path'),
            executable=dict(type='str', default='pellorin'),
        ),
        supports_check_mode=True,
    )
    p = module.params
    if p['devices'] and p['all_readers']:
        module.fail_json(msg='devices and all_readers exclude each other')
    sha256 = module.sha256(p['file']) if os.path.isfile(p['file']) else None
    result = dict(changed=False, readers=[], package_sha256=sha256, commands=[])

    program = find_program(module, p['executable'])
    if not program:
        module.fail_json(msg="pellorin is not installed on this host: no program '%s' was found "
                             "(install the pellorin package, or set executable)" % p['executable'],
                         **result)

    tail = ['-f', p['file'], '-c', p['mode']]
    if p['port'] is not None:
        tail += ['-p', str(p['port'])]
    if p['bits_per_second'] is not None:
        tail += ['-b', str(p['bits_per_second'])]
    options = []
    if p['skip_current']:
        options.append('--skip-current')
    if p['wait'] is not None:
        options.append('--wait=%d' % p['wait'])
    if p['log_file']:
        options += ['--log-file', p['log_file']]

    def run(argv):
        result['commands'].append(argv)
        return module.run_command(argv)

    listed = []
    if p['mode'] != 'serial':
        rc, out, dummy = run([program, '--terminal', '--list', '-c', p['mode']])
        if rc == 0:
            listed = parse_list(out)

    # One word each, so that no name is read as an option of its own.
    selector = ['--all'] if p['all_readers'] else []
    selector += ['--device=' + device for device in p['devices']]
    lines = []
    if module.check_mode:
        results = []
        code = 0
        plans = []
        if len(selector) > 1 or p['all_readers']:
            # One plan object per reader; a pellorin that plans one reader at a time refuses
            # several (sending nothing), and each is planned on its own then.
            code, out, err = run([program, '--terminal', '--json', '--plan'] + selector + options
                                 + tail)
            plans = [e for e in parse_events(out) if e.get('event') == 'plan']
        if plans:
            lines = [json.dumps(e, sort_keys=True) for e in plans]
            results = [plan_result(plan, None, listed) for plan in plans]
        else:
            code = 0
            if p['all_readers']:
                devices = [entry['node'] for entry in listed]
                if not devices:
                    module.fail_json(msg='no reader is attached in %s mode' % p['mode'],
                                     **result)
            else:
                devices = p['devices'] or [None]
            for device in devices:
                rc, out, err = run([program, '--terminal', '--json', '--plan']
                                   + (['--device=' + device] if device else []) + options + tail)
                plans = [e for e in parse_events(out) if e.get('event') == 'plan']
                lines += [json.dumps(e, sort_keys=True) for e in plans]
                if not plans:
                    plans = [{'device': device, 'code': rc, 'message': last_line(err)}]
                results += [plan_result(plan, device, listed) for plan in plans]
                if rc != 0 and code == 0:
                    code = rc
    else:
        if p['fast_reconnect']:
            options.append('--fast-reconnect')
        code, out, err = run([program, '--terminal', '--json'] + selector + options + tail)
        lines = out.splitlines()
        results = run_results(parse_events(out), listed)

    if p['events_file']:
        with open(p['events_file'], 'w') as f:
            f.write(''.join(line + '\n' for line in lines))

    result['readers'] = results
    result['code'] = code
    result['changed'] = any(r['written'] for r in results)
    if not results:
        module.fail_json(msg='pellorin ended with status %d and named no reader: %s'
                             % (code, last_line(err)), **result)
    if any(r['outcome'] == 'failed' for r in results):
        module.fail_json(msg=failure_text(results), **result)
    if code != 0:
        module.fail_json(msg='pellorin ended with status %d: %s' % (code, last_line(err)),
                         **result)
    verb = 'would write' if module.check_mode else 'wrote'
    written = sum(1 for r in results if r['written'])
    result['msg'] = '%s %d of %d readers' % (verb, written, len(results))
    module.exit_json(**result)


if __name__ == '__main__':
    main()
