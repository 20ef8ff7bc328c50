// library.js -- the page's side of the web backend: the canvas, keys, focus, the
// caption, message boxes, the hand-back to the browser and the Web Audio device.
//
// Linked with --js-library; the C side calls the trilogy_* functions below and is called
// back through the exported trilogy_web_* functions.

mergeInto(LibraryManager.library, {
  $TRILOGY: {
    canvas: null,
    resume: null,     // continues the program after a hand-back
    timeout: null,    // pending setTimeout of a hand-back with a delay
    channel: null,    // MessageChannel: a hand-back without delay, unclamped
    ended: false,
    audio: null,      // the device: {context, node, ptr, bytes, loops, cursor, played}
    gestured: false,  // a key was pressed: the browser lets sound start

    page: function() { return Module['trilogyPage'] || {}; },

    // Called once the program has its turn again; notices the program's end.
    run: function() {
      var go = TRILOGY.resume;
      TRILOGY.resume = null;
      if (TRILOGY.timeout !== null) clearTimeout(TRILOGY.timeout);
      TRILOGY.timeout = null;
      if (!go) return;
      go();
      // No new hand-back and no fiber switch pending: main has returned.
      if (!Asyncify.currData && !TRILOGY.resume && !TRILOGY.ended) TRILOGY.finish();
    },

    // Something came in while the program waits with a delay: give it its turn now.
    wake: function() {
      if (TRILOGY.resume && TRILOGY.timeout !== null) {
        clearTimeout(TRILOGY.timeout);
        TRILOGY.timeout = null;
        TRILOGY.channel.port2.postMessage(0);
      }
    },

    finish: function() {
      TRILOGY.ended = true;
      TRILOGY.audioClose();
      var page = TRILOGY.page();
      if (page.ended) page.ended();
    },

    // DOM keyCode is the Windows virtual-key code for every key the games read.
    keyCode: function(e) {
      if (e.keyCode) return e.keyCode;
      var byCode = {ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40, Space: 32,
                    Enter: 13, Escape: 27, AltLeft: 18, AltRight: 18, F10: 121, F4: 115};
      return byCode[e.code] || 0;
    },

    key: function(e, down) {
      if (TRILOGY.ended) return;
      var vk = TRILOGY.keyCode(e);
      if (vk <= 0 || vk > 255) return;
      // The page must not scroll on arrows and Space, nor the browser take F10 or Alt.
      if (!e.ctrlKey && !e.metaKey) e.preventDefault();
      if (down && !TRILOGY.gestured) {
        TRILOGY.gestured = true;
        TRILOGY.audioStart();
      }
      _trilogy_web_key(vk, down ? 1 : 0, e.repeat ? 1 : 0, e.altKey ? 1 : 0);
      TRILOGY.wake();
    },

    activate: function(active) {
      if (TRILOGY.ended) return;
      _trilogy_web_activate(active ? 1 : 0);
      TRILOGY.wake();
    },

    audioStart: function() {
      var a = TRILOGY.audio;
      if (!a || a.context || !a.ptr) return;
      var Context = window.AudioContext || window.webkitAudioContext;
      a.context = new Context({sampleRate: 44100});
      a.node = a.context.createScriptProcessor(1024, 0, 2);
      a.node.onaudioprocess = function(ev) { TRILOGY.audioPlay(ev.outputBuffer); };
      a.node.connect(a.context.destination);
      if (a.context.state !== 'running') a.context.resume();
    },

    // Hands the next frames of the looping buffer to Web Audio; silence when none.
    audioPlay: function(out) {
      var a = TRILOGY.audio;
      var left = out.getChannelData(0), right = out.getChannelData(1);
      var frames = left.length, done = 0;
      var capture = Module['trilogyAudioCapture'];
      while (a && a.ptr && done < frames) {
        var base = (a.ptr >> 1) + (a.cursor >> 1);
        var n = Math.min(frames - done, (a.bytes - a.cursor) >> 2);
        for (var i = 0; i < n; i++) {
          var l = HEAP16[base + 2 * i], r = HEAP16[base + 2 * i + 1];
          left[done + i] = l / 32768;
          right[done + i] = r / 32768;
        }
        if (capture) capture.push(HEAP16.slice(base, base + 2 * n));
        done += n;
        a.cursor += n * 4;
        a.played += n * 4;
        if (a.cursor >= a.bytes) {
          a.cursor = 0;
          if (--a.loops === 0) a.ptr = 0;
        }
      }
      for (; done < frames; done++) left[done] = right[done] = 0;
    },

    audioClose: function() {
      var a = TRILOGY.audio;
      TRILOGY.audio = null;
      if (a && a.context) {
        a.node.disconnect();
        a.context.close();
      }
    },
  },

  trilogy_page_open__deps: ['$TRILOGY'],
  trilogy_page_open: function(width, height) {
    var canvas = document.querySelector('#canvas');
    if (!canvas) return 0;
    TRILOGY.canvas = canvas;
    canvas.width = width;
    canvas.height = height;
    canvas.tabIndex = 0;
    if (!TRILOGY.channel) {
      TRILOGY.channel = new MessageChannel();
      TRILOGY.channel.port1.onmessage = TRILOGY.run;
      window.addEventListener('keydown', function(e) { TRILOGY.key(e, true); });
      window.addEventListener('keyup', function(e) { TRILOGY.key(e, false); });
      window.addEventListener('focus', function() { TRILOGY.activate(true); });
      window.addEventListener('blur', function() { TRILOGY.activate(false); });
      document.addEventListener('visibilitychange', function() {
        TRILOGY.activate(document.visibilityState === 'visible' && document.hasFocus());
      });
    }
    canvas.focus();
    var page = TRILOGY.page();
    if (page.opened) page.opened(width, height);
    return 1;
  },

  trilogy_page_size__deps: ['$TRILOGY'],
  trilogy_page_size: function(vertical) {
    var canvas = TRILOGY.canvas || document.querySelector('#canvas');
    if (!canvas) return 0;
    return vertical ? canvas.height : canvas.width;
  },

  trilogy_page_title: function(text) {
    document.title = UTF8ToString(text);
  },

  trilogy_page_cursor__deps: ['$TRILOGY'],
  trilogy_page_cursor: function(kind) {
    var canvas = TRILOGY.canvas || document.querySelector('#canvas');
    if (canvas) canvas.style.cursor = ['none', 'default', 'crosshair'][kind] || 'default';
  },

  trilogy_page_message__deps: ['$TRILOGY'],
  trilogy_page_message: function(caption, text) {
    var page = TRILOGY.page();
    if (page.message) page.message(UTF8ToString(caption), UTF8ToString(text));
  },

  // Frames shown so far, for the page and its tests (frame rate, first frame).
  trilogy_frame_presented: function() {
    if (!Module['trilogyFrames']) Module['trilogyFirstFrame'] = performance.now();
    Module['trilogyFrames'] = (Module['trilogyFrames'] || 0) + 1;
  },

  // The hand-back: the program's stack is put aside until the browser gives it its turn
  // again, at once (ms 0: after whatever waits, without the clamping of timers) or after
  // ms milliseconds, or earlier when a key or a focus change comes in.
  trilogy_hand_back__deps: ['$TRILOGY'],
  trilogy_hand_back: function(ms) {
    // Nobody sees a hidden page: a program that draws as fast as it can is held to 25
    // frames a second there instead of keeping a core busy.
    if (ms <= 0 && document.hidden) ms = 40;
    return Asyncify.handleSleep(function(wakeUp) {
      TRILOGY.resume = wakeUp;
      if (ms > 0) {
        TRILOGY.timeout = setTimeout(TRILOGY.run, ms);
      } else {
        TRILOGY.channel.port2.postMessage(0);
      }
    });
  },

  // The Web Audio device. Sound may start only after a key press: until then it plays
  // nothing and its position stands at 0.
  trilogy_audio_open__deps: ['$TRILOGY'],
  trilogy_audio_open: function() {
    if (!(window.AudioContext || window.webkitAudioContext)) return 0;
    TRILOGY.audio = {context: null, node: null, ptr: 0, bytes: 0, loops: 0, cursor: 0, played: 0};
    return 1;
  },

  trilogy_audio_write__deps: ['$TRILOGY'],
  trilogy_audio_write: function(ptr, bytes, loops) {
    var a = TRILOGY.audio;
    if (!a) return;
    a.ptr = ptr;
    a.bytes = bytes;
    a.loops = loops;
    a.cursor = 0;
    a.played = 0;
    if (TRILOGY.gestured) TRILOGY.audioStart();
  },

  trilogy_audio_position__deps: ['$TRILOGY'],
  trilogy_audio_position: function() {
    var a = TRILOGY.audio;
    return a ? (a.played >>> 0) : 0;
  },

  trilogy_audio_playing__deps: ['$TRILOGY'],
  trilogy_audio_playing: function() {
    var a = TRILOGY.audio;
    return a && a.ptr ? 1 : 0;
  },

  trilogy_audio_reset__deps: ['$TRILOGY'],
  trilogy_audio_reset: function() {
    var a = TRILOGY.audio;
    if (!a) return;
    a.ptr = 0;
    a.cursor = 0;
    a.played = 0;
  },

  trilogy_audio_close__deps: ['$TRILOGY'],
  trilogy_audio_close: function() {
    TRILOGY.audioClose();
  },
});
