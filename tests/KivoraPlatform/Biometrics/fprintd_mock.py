'''fprintd stand-in for the fingerprint tests (a python-dbusmock template).

The manager answers GetDefaultDevice once a reader was added with AddReader(name,
fingers). The reader answers ListEnrolledFingers with its fingers and, on VerifyStart,
sends the VerifyStatus sequence set with SetVerifyResults (none: the scan waits for a
finger that never comes). Calls to the reader are in its call log (GetCalls).
'''

import dbus

from dbusmock import MOCK_IFACE

BUS_NAME = 'net.reactivated.Fprint'
MAIN_OBJ = '/net/reactivated/Fprint/Manager'
MAIN_IFACE = 'net.reactivated.Fprint.Manager'
SYSTEM_BUS = True

DEVICE_PATH = '/net/reactivated/Fprint/Device/0'
DEVICE_IFACE = 'net.reactivated.Fprint.Device'
ERROR = 'net.reactivated.Fprint.Error.'

LIST_FINGERS = '''
if not self.fingers:
    raise dbus.exceptions.DBusException('No fingers enrolled', name='%sNoEnrolledPrints')
ret = dbus.Array(self.fingers, signature='s')
''' % ERROR

CLAIM = '''
if self.claimed:
    raise dbus.exceptions.DBusException('Device already in use', name='%sAlreadyInUse')
self.claimed = True
''' % ERROR

VERIFY_START = '''
if not self.claimed:
    raise dbus.exceptions.DBusException('Claim the device first', name='%sClaimDevice')
if not self.fingers:
    raise dbus.exceptions.DBusException('No fingers enrolled', name='%sNoEnrolledPrints')
for result, done in self.statuses:
    self.EmitSignal('%s', 'VerifyStatus', 'sb', [result, done])
''' % (ERROR, ERROR, DEVICE_IFACE)

RELEASE = '''
if not self.claimed:
    raise dbus.exceptions.DBusException('Device was not claimed', name='%sClaimDevice')
self.claimed = False
''' % ERROR


def load(mock, _parameters):
    mock.reader = None


@dbus.service.method(MAIN_IFACE, in_signature='', out_signature='o')
def GetDefaultDevice(self):
    if self.reader is None:
        raise dbus.exceptions.DBusException('No devices available', name=ERROR + 'NoSuchDevice')
    return dbus.ObjectPath(DEVICE_PATH)


@dbus.service.method(MOCK_IFACE, in_signature='sas', out_signature='')
def AddReader(self, name, fingers):
    self.AddObject(DEVICE_PATH, DEVICE_IFACE, {'name': dbus.String(name)}, [
        ('ListEnrolledFingers', 's', 'as', LIST_FINGERS),
        ('Claim', 's', '', CLAIM),
        ('Release', '', '', RELEASE),
        ('VerifyStart', 's', '', VERIFY_START),
        ('VerifyStop', '', '', ''),
    ])
    self.reader = name
    reader = dbusmock_objects()[DEVICE_PATH]
    reader.fingers = list(fingers)
    reader.claimed = False
    reader.statuses = []


@dbus.service.method(MOCK_IFACE, in_signature='as', out_signature='')
def SetFingers(_self, fingers):
    dbusmock_objects()[DEVICE_PATH].fingers = list(fingers)


@dbus.service.method(MOCK_IFACE, in_signature='as', out_signature='')
def SetVerifyResults(_self, results):
    '''The statuses VerifyStart sends: all but the last ask for another scan (not done).'''
    dbusmock_objects()[DEVICE_PATH].statuses = [
        (str(result), index == len(results) - 1) for index, result in enumerate(results)]


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='b')
def ReaderClaimed(_self):
    return dbusmock_objects()[DEVICE_PATH].claimed


def dbusmock_objects():
    import dbusmock.mockobject
    return dbusmock.mockobject.objects
