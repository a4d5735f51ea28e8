"""Fails unless the generated Info.plist parses as a property list and declares the bundle's
identity, version, the uxa URL scheme, the minimum macOS version and the icon file."""
import plistlib
import sys

EXPECTED = {
    "CFBundleIdentifier": "fr.uxa.desktop",
    "CFBundleName": "Uxa",
    "CFBundleExecutable": "uxa-desktop",
    "CFBundleShortVersionString": "0.1.0",
    "CFBundleVersion": "0.1.0",
    "LSMinimumSystemVersion": "10.13",
    "CFBundleIconFile": "icon.icns",
    "CFBundlePackageType": "APPL",
}


def main(path):
    with open(path, "rb") as file:
        plist = plistlib.load(file)
    problems = [
        f"{key} is {plist.get(key)!r}, expected {value!r}"
        for key, value in EXPECTED.items()
        if plist.get(key) != value
    ]
    schemes = [scheme for url_type in plist.get("CFBundleURLTypes", [])
               for scheme in url_type.get("CFBundleURLSchemes", [])]
    if schemes != ["uxa"]:
        problems.append(f"URL schemes are {schemes!r}, expected ['uxa']")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
