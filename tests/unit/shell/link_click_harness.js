// Runs the link-click interception script against a small fake DOM and checks its
// decisions, one case per row. Usage: node link_click_harness.js <script file>
'use strict';
const fs = require('fs');
const vm = require('vm');

const source = fs.readFileSync(process.argv[2], 'utf8');

function element(tagName, attributes = {}, extra = {}) {
  return Object.assign({
    tagName,
    getAttribute(name) { return Object.prototype.hasOwnProperty.call(attributes, name) ? attributes[name] : null; },
  }, extra);
}
function link(href, attributes = {}) { return element('A', attributes, {href}); }

// Runs the script in a fresh page and dispatches one click; returns what happened.
function click({path, base = null, baseURI = 'https://app.example/dir/page', event = {}, channel = 'ok'}) {
  let listener = null;
  let listeners = 0;
  const posted = [];
  const window = {
    addEventListener(type, handler) {
      if (type === 'click') { listener = handler; listeners += 1; }
    },
  };
  if (channel === 'ok') {
    window.webkit = {messageHandlers: {shell: {postMessage(text) { posted.push(text); }}}};
  } else if (channel === 'throws') {
    window.webkit = {messageHandlers: {shell: {postMessage() { throw new Error('channel gone'); }}}};
  }
  const document = {
    baseURI,
    querySelector(selector) { return selector === 'base[target]' ? base : null; },
  };
  vm.runInNewContext(source, {window, document, URL, JSON});
  if (listeners !== 1) throw new Error('the script must add exactly one click listener, added ' + listeners);
  const clickEvent = Object.assign({
    isTrusted: true, defaultPrevented: false, button: 0, metaKey: false, altKey: false, ctrlKey: false, shiftKey: false,
    composedPath() { return path; },
    preventDefault() { this.defaultPrevented = true; this.prevented = true; },
  }, event);
  listener(clickEvent);
  return {prevented: clickEvent.prevented === true, posted: posted.map((text) => JSON.parse(text))};
}

const blank = (href) => [link(href, {target: '_blank'}), element('BODY'), element('HTML')];
const plain = (href) => [link(href), element('BODY')];
const open = (url) => ({prevented: true, posted: [{command: 'url-launcher:open', url}]});
const nothing = {prevented: false, posted: []};

const shadowLink = link('https://elsewhere.example/in-shadow', {target: '_blank'});
const cases = [
  ['blank https link', {path: blank('https://elsewhere.example/x')}, open('https://elsewhere.example/x')],
  ['blank link on the app origin too', {path: blank('https://app.example/y')}, open('https://app.example/y')],
  ['blank http link', {path: blank('http://elsewhere.example/')}, open('http://elsewhere.example/')],
  ['blank mailto link', {path: blank('mailto:a@b.example')}, open('mailto:a@b.example')],
  ['blank tel link', {path: blank('tel:+33123')}, open('tel:+33123')],
  ['blank javascript link', {path: blank('javascript:alert(1)')}, nothing],
  ['blank ftp link', {path: blank('ftp://files.example/')}, nothing],
  ['blank own-scheme link', {path: blank('uxa://auth?code=abcdefgh')}, nothing],
  ['blank data link', {path: blank('data:text/html,hi')}, nothing],
  ['middle button', {path: blank('https://e.example/'), event: {button: 1}}, nothing],
  ['secondary button', {path: blank('https://e.example/'), event: {button: 2}}, nothing],
  ['meta held', {path: blank('https://e.example/'), event: {metaKey: true}}, nothing],
  ['alt held', {path: blank('https://e.example/'), event: {altKey: true}}, nothing],
  ['already cancelled', {path: blank('https://e.example/'), event: {defaultPrevented: true}}, nothing],
  ['click made by a script', {path: blank('https://e.example/'), event: {isTrusted: false}}, nothing],
  ['script click with control', {path: plain('https://e.example/'), event: {isTrusted: false, ctrlKey: true}},
   nothing],
  ['plain link', {path: plain('https://e.example/')}, nothing],
  ['plain link with control', {path: plain('https://e.example/'), event: {ctrlKey: true}}, open('https://e.example/')],
  ['plain link with shift', {path: plain('https://e.example/'), event: {shiftKey: true}}, open('https://e.example/')],
  ['self target with shift', {path: [link('https://e.example/', {target: '_self'})], event: {shiftKey: true}},
   open('https://e.example/')],
  ['base target blank', {path: plain('https://e.example/'), base: element('BASE', {target: '_blank'})},
   open('https://e.example/')],
  ['own target beats base', {path: [link('https://e.example/', {target: '_self'})],
                             base: element('BASE', {target: '_blank'})}, nothing],
  ['empty own target beats base', {path: [link('https://e.example/', {target: ''})],
                                   base: element('BASE', {target: '_blank'})}, nothing],
  ['named target', {path: [link('https://e.example/', {target: 'other'})]}, nothing],
  ['link without address', {path: [link('', {target: '_blank'})]}, nothing],
  ['no link on the path', {path: [element('SPAN'), element('DIV'), element('BODY')]}, nothing],
  ['lower-case tag is not a link', {path: [element('a', {target: '_blank'}, {href: 'https://e.example/'})]}, nothing],
  ['link found below the clicked element', {path: [element('SPAN'), element('B'), ...blank('https://e.example/z')]},
   open('https://e.example/z')],
  ['first link on the path wins', {path: [link('https://first.example/'), ...blank('https://second.example/')]},
   nothing],
  ['link inside a shadow tree',
   {path: [element('SPAN'), shadowLink, {host: element('X-WIDGET')}, element('X-WIDGET'), element('BODY'), {}, {}]},
   open('https://elsewhere.example/in-shadow')],
  ['relative address is resolved', {path: blank('../other?q=1')}, open('https://app.example/other?q=1')],
  ['unresolvable address', {path: blank('http://[bad'), baseURI: 'about:blank'}, nothing],
  ['no channel in the document', {path: blank('https://e.example/'), channel: 'none'},
   {prevented: true, posted: []}],
  ['channel that throws', {path: blank('https://e.example/'), channel: 'throws'}, {prevented: true, posted: []}],
];

let failures = 0;
for (const [name, setup, expected] of cases) {
  let actual;
  try {
    actual = click(setup);
  } catch (error) {
    actual = {error: String(error)};
  }
  if (JSON.stringify(actual) !== JSON.stringify(expected)) {
    failures += 1;
    console.error(`${name}: expected ${JSON.stringify(expected)}, got ${JSON.stringify(actual)}`);
  }
}
if (failures > 0) {
  console.error(`${failures} of ${cases.length} link-click cases failed`);
  process.exit(1);
}
