#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora and dictionaries (run by hand after the camera's keys,
topics or fixtures change; the results are kept in the repository).

    tests/fuzz/make_corpus.py
"""

import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
CONSTANTS = os.path.join(HERE, "..", "..", "src", "nx", "vms_server_plugins", "analytics", "common",
    "analytics_constants.h")
SEP = "\n--8<--\n"


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("latin-1"))


# ------------------------------------------------------------------------------------------------
# Metadata: the fixtures' documents, as the camera streams them.

def notification(topic, data, key="", operation="Changed", source="videosource_config_cam1"):
    return ('<?xml version="1.0" encoding="UTF-8"?>'
        '<tt:MetadataStream xmlns:tt="urn:kx:schema" xmlns:wsnt="urn:kx:notify" xmlns:tns1="urn:kx:topics">'
        '<tt:Event><wsnt:NotificationMessage><wsnt:Topic Dialect="urn:kx:dialect">' + topic + '</wsnt:Topic>'
        '<wsnt:Message><tt:Message UtcTime="2026-12-13T10:00:00Z" PropertyOperation="' + operation + '">'
        '<tt:Source><tt:SimpleItem Name="VideoSourceConfigurationToken" Value="' + source + '"/></tt:Source>'
        + key + '<tt:Data>' + data + '</tt:Data></tt:Message></wsnt:Message></wsnt:NotificationMessage>'
        '</tt:Event></tt:MetadataStream>')


def item(name, value):
    return '<tt:SimpleItem Name="' + name + '" Value="' + value + '"/>'


def od_object(object_id, class_name, box='left="-0.5" top="0.5" right="0.5" bottom="-0.5"', likelihood="0.9"):
    return ('<tt:Object ObjectId="' + object_id + '"><tt:Appearance><tt:Shape><tt:BoundingBox ' + box
        + '/><tt:CenterOfGravity x="0" y="0"/></tt:Shape><tt:Class><tt:Type Likelihood="' + likelihood + '">'
        + class_name + '</tt:Type></tt:Class></tt:Appearance></tt:Object>')


def od_frame(inner):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<tt:MetadataStream xmlns:tt="urn:kx:schema">'
        '<tt:VideoAnalytics><tt:Frame UtcTime="2026-01-01T00:00:00Z">' + inner
        + '</tt:Frame></tt:VideoAnalytics></tt:MetadataStream>')


# Plug-in choice bytes of the metadata target: intelligent, object detection, thermal, advanced, plates.
INTELLIGENT, OBJECTS, THERMAL, ADVANCED, PLATES = (chr(i) for i in range(5))

intelligent_topics = {
    "intrusion": ("tns1:RuleEngine/FieldDetector/ObjectsInside", item("ObjectId", "1") + item("IsInside", "true")),
    "line": ("tns1:RuleEngine/LineDetector/Crossed", item("ObjectId", "2") + item("State", "true")),
    "counting": ("tns1:RuleEngine/CountAggregation/Counter",
        item("Count", "12") + item("EnterCount", "7") + item("ExitCount", "5") + item("State", "true")),
    "loiter": ("tns1:RuleEngine/MultiLoiterDetector/ManyObjectIsLoitering", item("State", "false")),
}
for name, (topic, data) in intelligent_topics.items():
    write("metadata", "intelligent-" + name, INTELLIGENT + notification(topic, data))
write("metadata", "intelligent-split", INTELLIGENT
    + notification(*intelligent_topics["intrusion"]) + SEP + notification(*intelligent_topics["intrusion"],
        operation="Initialized"))
for name, topic in {"smoke-flame": "tns1:RuleEngine/FireSmokeDetector/IsFireSmoke",
        "fire-spot": "tns1:RuleEngine/SmallFireDetector/IsSmallFire",
        "smoker": "tns1:RuleEngine/SmokingDetector/IsSmoking"}.items():
    write("metadata", "advanced-" + name, ADVANCED + notification(topic,
        item("State", "true") + item("ClassTypes", "fire") + item("Rect", "0.1,0.2,0.3,0.4")))
write("metadata", "objects-frame", OBJECTS + od_frame(od_object("7", "Human") + od_object("8", "Vehicle")
    + '<tt:ObjectTree><tt:Delete ObjectId="3"/></tt:ObjectTree>'))
write("metadata", "objects-classes", OBJECTS + od_frame(od_object("1", "Face") + od_object("2", "Car")
    + od_object("3", "Bus") + od_object("4", "Truck") + od_object("5", "Motorcycle"))
    + SEP + od_frame('<tt:ObjectTree><tt:Delete ObjectId="1"/><tt:Delete ObjectId="2"/></tt:ObjectTree>'))
write("metadata", "objects-odd-box", OBJECTS + od_frame(od_object("9", "Human",
    box='left="-3e38" top="3e38" right="3e38" bottom="-3e38"')))
write("metadata", "plates", PLATES + notification("tns1:RuleEngine/Recognition/LicensePlate",
    item("ObjectId", "17") + item("Likelihood", "0.87") + item("PlateNumber", "ABC123")
    + item("PlateColor", "blue") + item("VehicleColor", "white") + item("VehicleType", "car")
    + item("VehicleBrand", "brand") + item("Orientation", "front")
    + '<tt:ElementItem Name="BoundingBox"><tt:Rectangle left="0" top="0" right="0.5" bottom="-0.5"/>'
      '</tt:ElementItem>' + item("Image", "/9j/4AAQSkZJRgABAQ==")))
write("metadata", "plates-linebreak", PLATES + notification("tns1:RuleEngine/Recognition/LicensePlate",
    item("ObjectId", "18") + item("PlateNumber", "AB&#10;[engine] forged") + item("Likelihood", "1e999")))
# Bytes that are no UTF-8 and a plate number past the host's cap of one text.
write("metadata", "plates-raw-bytes", PLATES + notification("tns1:RuleEngine/Recognition/LicensePlate",
    item("ObjectId", "19") + item("PlateNumber", "\xff\xfe" + "7" * 5000) + item("VehicleBrand", "\xc0\xaf")))
write("metadata", "thermal-raw-bytes", THERMAL + notification("tns1:RuleEngine/TemperatureAlarm/SholdAlarm",
    item("State", "true") + item("MaxTemperature", "8\xed\xa0\x80" + "6" * 5000),
    key="<tt:Key>" + item("AreaId", "3") + "</tt:Key>"))
for name, topic in {"threshold": "tns1:RuleEngine/TemperatureAlarm/SholdAlarm",
        "range": "tns1:RuleEngine/TemperatureAlarm/RangeWarning",
        "rise": "tns1:RuleEngine/TemperatureAlarm/RiseAlarm"}.items():
    write("metadata", "thermal-" + name, THERMAL + notification(topic,
        item("State", "true") + item("MaxTemperature", "86.7") + item("MinTemperature", "-3.5"),
        key="<tt:Key>" + item("AreaId", "3") + "</tt:Key>"))

# ------------------------------------------------------------------------------------------------
# Device URLs.

for i, url in enumerate([
        "http://192.168.1.20/?channel=1", "https://cam.local:8443/onvif/device_service?channel=2",
        "http://10.0.0.5:80/", "http://admin:p%40ss@10.0.0.5:8080/?channel=3",
        "https://[fe80::1]:443/", "http://host/?channel=99999999999", "http://host:0/", "rtsp://host/",
        "http://host:65536/?channel=1", "http://ho st/", "http://host/?x=http://evil/?channel=2",
        "http://user@host:81/a@b/?channel=1", "http://host/\n[engine] forged"]):
    write("device_url", "url-%02d" % i, url)

# ------------------------------------------------------------------------------------------------
# Digest challenges.

digest = [
    'Digest realm="cam", nonce="abc123", qop="auth", opaque="xyz", algorithm=MD5',
    'Digest realm="cam", nonce="n1"',
    'Basic realm="cam"\nDigest realm="cam", nonce="n2", qop="auth,auth-int"',
    'Digest realm="cam", nonce="n3", qop="auth-int"',
    'Digest realm="c\\"am", nonce="n4", qop=auth, opaque=o, algorithm="MD5-sess"',
    'Digest realm="cam", nonce="n5", qop="auth"' + SEP + 'Digest realm="cam", nonce="n6", qop="auth", stale=true',
    'Digest realm="cam", nonce="n7", qop="auth"' + SEP + 'Digest realm="cam", nonce="n8", qop="auth"',
    'Digest realm="cam", nonce="n9", qop="x, foo=bar"',
    'digest realm=cam,nonce=n10,qop=auth',
]
for i, text in enumerate(digest):
    write("digest", "challenge-%02d" % i, text)

# ------------------------------------------------------------------------------------------------
# Rule replies: limits, parameters and set reply for every rule (the first byte picks the rule).

ability = "alarmOutCount=2\nmaxRegionNum=4\nsensitivityMin=1\nsensitivityMax=5\n"
parameters = ("enableFlag=1\nalarmInterval=10\nsensitivity=3\ntargetTypeEnable=1\ntargetType=2\nalarmOut=1\n"
    "alarmOut2=0\nalarmRecord=1\nalarmSMTP=0\nalarmFTP=0\nalarmSound=1\nalarmLED=0\n"
    "regionCount=2\nregionBegin\npointCount=4\npointBegin\npointX=10\npointY=10\nnext_pointURL\n"
    "pointX=90\npointY=10\nnext_pointURL\npointX=90\npointY=90\nnext_pointURL\npointX=10\npointY=90\n"
    "pointEnd\nnext_regionURL\npointCount=3\npointBegin\npointX=0\npointY=0\nnext_pointURL\npointX=50\n"
    "pointY=0\nnext_pointURL\npointX=50\npointY=50\npointEnd\nregionEnd\n"
    "weekDayCount=1\nweekDayBegin\nweekDay=0\nstartTime=00:00\nendTime=23:59\nweekDayEnd\n"
    "boxCount=1\nboxBegin\nx=0.1\ny=0.2\nwidth=0.3\nheight=0.4\nboxEnd\n")
for rule in range(18):
    write("rule_reply", "rule-%02d" % rule, chr(rule) + chr(rule % 2) + ability + SEP + parameters + SEP + "OK\n")
write("rule_reply", "error-reply", "\x00\x01" + "Error,return=-3\n" + SEP + "Error,return=404\n[engine] forged")
write("rule_reply", "huge-limits", "\x03\x01" + "alarmOutCount=2147483647\nmaxRegionNum=2147483647\n" + SEP
    + "regionCount=2147483647\npointCount=-1\n" + SEP + "OK")

# ------------------------------------------------------------------------------------------------
# Settings: agent byte (intelligent, advanced, event), switches, then records "name=value" (or a
# name-choosing byte and the value) over the agent's own values.

def record(index, value):
    return chr(index) + value


figure = '{"figure":{"points":[[0.1,0.1],[0.9,0.1],[0.9,0.9],[0.1,0.9]],"color":"#e040fb"},"label":"a","showOnCamera":true}'
line = '{"figure":{"points":[[0.1,0.5],[0.9,0.5]],"color":"#536dfe","direction":"left"},"label":"","showOnCamera":false}'
box = '{"figure":{"points":[[0.2,0.2],[0.6,0.7]],"color":"#ff4081"},"label":"","showOnCamera":true}'
for agent in range(3):
    for switches in (0, 3):
        records = [record(i, v) for i, v in enumerate(
            ["true", "false", "1", "1800", "3", figure, line, box, "0", "true", "person", "personcar"] * 4)
            if i != 10]
        write("settings", "agent%d-%d" % (agent, switches), chr(agent) + chr(switches) + "\n".join(records))
named = {
    "intrusion-figures": ("\x00\x01", ["Intrusion.enable=true", "Intrusion.polygon1.figure=" + figure,
        "Intrusion.polygon2.figure=" + figure.replace("0.9", "1.5"), "Intrusion.sensitivity=5",
        "Intrusion.limitType=Intrusion.limitType.person", "Intrusion.outputChannel=Intrusion.outputChannel2",
        "event.intrusion.enable=false"]),
    "line-figure": ("\x00\x00", ["LineCrossing.enable=true", "LineCrossing.line1.figure=" + line,
        "DoubleLineCrossing.line1.figure=" + line, "DoubleLineCrossing.line2.figure=" + line]),
    "deep-figure": ("\x00\x00", ["Intrusion.polygon1.figure=" + "[" * 3000 + "]" * 3000,
        "EnterArea.polygon1.figure=" + '{"a":' * 2000 + "1" + "}" * 2000]),
    "box-figure": ("\x01\x02", ["FireSpot.enable=true", "FireSpot.box1.figure=" + box,
        "FireSpot.box2.figure=" + '{"figure":{"points":[[1e308,-1e308],[3e38,3e38]]}}', "FireSpot.sensitivity=1e309"]),
    "smoke-deep": ("\x01\x00", ["SmokeFlame.polygon1.figure=" + '{"figure":{"points":' + "[" * 2000 + "]" * 2000 + "}}"]),
    "huge-numbers": ("\x00\x03", ["Intrusion.alarmInterval=1e309", "Intrusion.sensitivity=-2147483649",
        "EnterArea.alarmInterval=9223372036854775808", "Perimeter.sensitivity=NaN"]),
    "lights": ("\x02\x01", ["event.white.start=true", "event.redblue.start=1", "event.white.stop=[[[[1]]]]"]),
}
for name, (head, records) in named.items():
    write("settings", name, head + "\n".join(records))

# ------------------------------------------------------------------------------------------------
# Camera HTTP replies: piece-size byte, stream-end byte (0 clean, 1 reset, 2 time-out), the reply;
# "\0" + count (2 bytes) + fill byte stands for count * 32 fill bytes.

def fill(count, byte="x"):
    return "\0" + chr(count >> 8) + chr(count & 0xFF) + byte


replies = {
    "length": "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\na=1\n",
    "chunked": "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=1\r\nabc\r\n2\r\nde\r\n0\r\nX-T: 1\r\n\r\n",
    "interim-to-end": "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 200 OK\r\nContent-Encoding: identity\r\n\r\na=1\n",
    "bare-line-feeds": "HTTP/1.1 200 OK\nContent-Length: 4\n\na=1\n",
    "no-content": "HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n",
    "digest-401": 'HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm="cam", nonce="n", qop="auth"\r\n'
        "Content-Length: 0\r\n\r\n",
    "lengths-agree": "HTTP/1.1 200 OK\r\nContent-Length: 2\r\ncontent-length: 02\r\n\r\nok",
    "lengths-differ": "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nok!",
    "chunk-overflow": "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n10000000000000000\r\n\r\n",
    "chunk-cut": "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab",
    "last-chunk-no-end": "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\n0\r\n",
    "gzip": "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n",
    "body-at-cap": "HTTP/1.1 200 OK\r\nContent-Length: 1048576\r\n\r\n" + fill(32768),
    "body-past-cap": "HTTP/1.1 200 OK\r\n\r\n" + fill(32768) + "x",
    "chunk-at-cap": "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100000\r\n" + fill(32768)
        + "\r\n0\r\n\r\n",
    "line-at-cap": "HTTP/1.1 200 OK\r\nX-Long: " + fill(255, "a") + "a" * 24 + "\r\nContent-Length: 0\r\n\r\n",
    "headers-past-cap": "HTTP/1.1 200 OK\r\n" + ("X-Pad: " + fill(64, "b") + "\r\n") * 33 + "\r\n",
    "garbage": "garbage\r\n\r\n",
}
for i, (name, reply) in enumerate(replies.items()):
    for end in (0, 1):
        write("http_reply", "%s-%d" % (name, end), chr(i % 8) + chr(end) + reply)

# ------------------------------------------------------------------------------------------------
# Dictionaries: every text constant of the camera's keys, topics and setting names, plus each
# target's own pieces.

def dict_line(text):
    out = ""
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch in '"\\':
            out += "\\" + ch
        elif 0x20 <= byte < 0x7F:
            out += ch
        else:
            out += "\\x%02X" % byte
    return '"' + out + '"'


with open(CONSTANTS, encoding="utf-8") as f:
    constants = sorted(set(re.findall(r'inline constexpr char \w+\[\] = "((?:[^"\\]|\\.)*)";', f.read())))
constants = [c.encode().decode("unicode_escape") for c in constants if c]

extras = {
    "metadata": ['<tt:SimpleItem Name="', '" Value="', '"/>', "<tt:Data>", "</tt:Data>", "<tt:Key>",
        "</tt:Key>", "<tt:Object ObjectId=\"", "<tt:BoundingBox ", 'left="', 'top="', 'right="', 'bottom="',
        "<tt:Delete ObjectId=\"", "<tt:Frame UtcTime=\"", "</tt:Frame>", "<tt:VideoAnalytics>",
        'PropertyOperation="Changed"', "&#10;", "&#13;", "&amp;", "<![CDATA[", "]]>", "1e999", "-3e38",
        "nan", "inf", "2147483648", SEP],
    "device_url": ["http://", "https://", "?channel=", ":65535", ":0", "@", "user:pass@", "[::1]", "%00",
        "/", "#", "\n", "\r"],
    "digest": ["Digest ", "Basic ", "realm=", "nonce=", "opaque=", "algorithm=", "qop=", "stale=true",
        "stale=false", "auth", "auth-int", "MD5", "MD5-sess", '"', ", ", '\\"', SEP],
    "http_reply": ["HTTP/1.1 ", "HTTP/1.0 ", " 200 OK", " 100 Continue", " 204 ", " 304 ", " 101 ", "\r\n",
        "\r\n\r\n", "Content-Length: ", "Transfer-Encoding: ", "chunked", "identity", "gzip",
        "Content-Encoding: ", ";ext=1", "0\r\n\r\n", "FFFFFFFFFFFFFFFF", "10000000000000000", "100000",
        "\x00\x80\x00x", "\x00\x01\x00a"],
    "rule_reply": ["=", "\n", "Error,return=", "OK", "2147483647", "-2147483648", "1e999", "nan",
        "-1", SEP],
    "settings": ['{"figure":', '{"points":[[', "]]", "[", "[[[[[[[[[[[[[[[[", "{\"a\":", '"color":',
        '"direction":"left"', '"direction":"right"', '"label":', '"showOnCamera":true', "1e308",
        "-1e999", "1.7976931348623157e308", "9223372036854775808", "NaN", "null", "true", "false", "\n"],
}
for target, pieces in extras.items():
    os.makedirs(os.path.join(HERE, "dict"), exist_ok=True)
    with open(os.path.join(HERE, "dict", target + ".dict"), "w") as f:
        f.write("# Generated by make_corpus.py: the camera's keys, topics and setting names, and the\n"
            "# target's own pieces.\n")
        for piece in sorted(set(constants + pieces)):
            f.write(dict_line(piece) + "\n")
