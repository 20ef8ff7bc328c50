// game.js -- what every game page does around the program: the WebGL check, the
// program's end, its message boxes and its errors.
'use strict';

function trilogyStart(name) {
  var canvas = document.getElementById('canvas');
  var status = document.getElementById('status');
  var messages = document.getElementById('messages');
  canvas.focus();

  var probe = document.createElement('canvas');
  var gl = probe.getContext('webgl');
  if (!gl) {
    status.textContent = 'This game draws with WebGL, which this browser does not offer ' +
        '(or has turned off). Try another browser, or turn on hardware acceleration.';
    status.className = 'error';
    return;
  }
  var lose = gl.getExtension('WEBGL_lose_context');
  if (lose) lose.loseContext();

  window.Module = {
    canvas: canvas,
    print: function(text) { console.log(text); },
    printErr: function(text) { console.error(text); },
    onAbort: function(what) {
      status.textContent = name + ' stopped with an error. Reload the page to play again.';
    },
    trilogyPage: {
      opened: function() {
        status.textContent = '';
        canvas.focus();
      },
      message: function(caption, text) {
        var p = document.createElement('p');
        p.textContent = caption + ': ' + text;
        messages.appendChild(p);
      },
      ended: function() {
        status.textContent = 'The game has ended. Reload the page to play again.';
        document.body.dataset.ended = 'yes';
      },
    },
  };
  var script = document.createElement('script');
  script.src = name + '.js';
  script.onerror = function() {
    status.textContent = name + '.js could not be loaded.';
  };
  document.body.appendChild(script);
}
