#include "shell/url_launcher.hpp"

namespace shell {

// Runs in the shell's isolated world of every top-level document. A click of the user's
// that asks for a new window (target "_blank", or Control or Shift held) on a web, mail or
// telephone link is cancelled and handed to the shell, which decides through the permission
// table whether the address is opened outside. A click a script made up is left to the web
// view, which opens no window without the user's gesture: otherwise any page could open
// the user's browser as often as it liked.
std::string UrlLauncher::link_click_script() {
  return R"JS((function () {
  'use strict';
  var handedOver = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', function (event) {
    if (!event.isTrusted) return;
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    var link = null;
    for (var i = 0; i < path.length; i++) {
      if (path[i] && path[i].tagName === 'A') {
        link = path[i];
        break;
      }
    }
    if (!link || !link.href) return;
    var target = link.getAttribute('target');
    if (target === null) {
      var base = document.querySelector('base[target]');
      target = base ? base.getAttribute('target') : null;
    }
    if (target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    var resolved;
    try {
      resolved = new URL(link.href, document.baseURI);
    } catch (error) {
      return;
    }
    if (handedOver.indexOf(resolved.protocol) < 0) return;
    event.preventDefault();
    try {
      window.webkit.messageHandlers.shell.postMessage(
          JSON.stringify({command: 'url-launcher:open', url: resolved.href}));
    } catch (error) {
      // No channel in this document: the click stays cancelled and nothing opens.
    }
  });
})();
)JS";
}

}  // namespace shell
