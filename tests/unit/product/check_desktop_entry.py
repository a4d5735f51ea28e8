"""Fails unless the generated desktop entry carries the values the launcher, the scheme
handler registration and the window manager rely on."""
import configparser
import sys

EXPECTED = {
    "Type": "Application",
    "Name": "Uxa",
    "Comment": "App de bureau Uxa pour Linux",
    "Exec": "uxa-desktop %u",
    "Icon": "fr.uxa.desktop",
    "Terminal": "false",
    "MimeType": "x-scheme-handler/uxa;",
    "StartupWMClass": "uxa-desktop",
    # Launchers then reach the running app on the session bus under the entry's name.
    "DBusActivatable": "true",
    # Without it launchers ask the desktop for no activation token, and the window the app
    # brings forward for them may stay behind the one in front.
    "StartupNotify": "true",
}


def main(path):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str  # keys are case-sensitive
    with open(path, encoding="utf-8") as file:
        entry.read_file(file)
    group = entry["Desktop Entry"]
    problems = [
        f"{key} is {group.get(key)!r}, expected {value!r}"
        for key, value in EXPECTED.items()
        if group.get(key) != value
    ]
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
