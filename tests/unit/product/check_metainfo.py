"""Fails unless the generated AppStream metainfo names the application, the desktop entry
it launches and the scheme it handles as the package installs them, in French and in
English, and points its screenshot at an https address of a file the repository holds."""
import os
import sys
import xml.etree.ElementTree as ET

LANG = "{http://www.w3.org/XML/1998/namespace}lang"
SCREENSHOT = "docs/screenshots/main-window.png"


def texts(root, path):
    """{language or None: text} of the elements at path."""
    return {element.get(LANG): "".join(element.itertext()).strip() for element in root.findall(path)}


def main(path, source_dir):
    root = ET.parse(path).getroot()
    problems = []

    def expect(what, found, wanted):
        if found != wanted:
            problems.append(f"{what} is {found!r}, expected {wanted!r}")

    expect("the component type", root.get("type"), "desktop-application")
    expect("the id", root.findtext("id"), "fr.uxa.desktop")
    expect("the metadata licence", root.findtext("metadata_license"), "CC0-1.0")
    expect("the project licence", root.findtext("project_license"), "Apache-2.0")
    expect("the name", root.findtext("name"), "Uxa")
    expect("the launchable", [(e.get("type"), e.text) for e in root.findall("launchable")],
           [("desktop-id", "fr.uxa.desktop.desktop")])
    expect("the media types", [e.text for e in root.findall("provides/mediatype")], ["x-scheme-handler/uxa"])
    expect("the releases", [e.get("version") for e in root.findall("releases/release")], ["0.1.0"])
    expect("the content rating", [e.get("type") for e in root.findall("content_rating")], ["oars-1.1"])

    for what, where in (("summary", "summary"), ("description", "description/p"),
                        ("list", "description/ul/li")):
        languages = set(texts(root, where))
        expect(f"the languages of the {what}", languages, {None, "fr"})
    for language in (None, "fr"):
        paragraphs = [e for e in root.findall("description/p") if e.get(LANG) == language]
        items = [e for e in root.findall("description/ul/li") if e.get(LANG) == language]
        if len(paragraphs) < 1 or len(items) < 1:
            problems.append(f"the description in {language or 'English'} is incomplete")

    images = [e.text for e in root.findall("screenshots/screenshot/image")]
    if not images:
        problems.append("no screenshot")
    for image in images:
        if not image.startswith("https://") or not image.endswith("/" + SCREENSHOT):
            problems.append(f"the screenshot {image!r} is not the repository's one over https")
    if not os.path.isfile(os.path.join(source_dir, SCREENSHOT)):
        problems.append(f"the repository lacks {SCREENSHOT}")

    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
