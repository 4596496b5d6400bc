// Runs before the game's main(): mounts the record's folder on the browser's IndexedDB storage
// and loads it, and fetches the script named in the page's address (?script=PATH, same origin
// only) so that the game starts with it.
Module['arguments'] = Module['arguments'] || ['--data-dir', '/data'];
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('gira-record');
  FS.syncfs(true, function(err) {
    if (err) console.warn('[gira] record: the browser\'s storage could not be read: ' + err);
    removeRunDependency('gira-record');
  });
  var script = new URLSearchParams(location.search).get('script');
  if (script) {
    var address = new URL(script, location.href);
    if (address.origin !== location.origin) {
      console.log('script failed: ' + script + ' is not on this page\'s server');
      addRunDependency('gira-script-refused');  // the game does not start
      return;
    }
    addRunDependency('gira-script');
    fetch(address.href, {cache: 'no-store'})
        .then(function(reply) {
          if (!reply.ok) throw new Error('HTTP status ' + reply.status);
          return reply.text();
        })
        .then(function(text) {
          FS.writeFile('/script.txt', text);
          Module['arguments'].push('--script', '/script.txt', '--script-name', script);
          removeRunDependency('gira-script');
        })
        .catch(function(e) {
          console.log('script failed: cannot fetch ' + script + ': ' + e.message);
        });
  }
});

// Each touch and mouse press or release on the game's canvas is noted with the moment it happened
// (the event's timeStamp), per kind and finger in order, for the game to judge taps at those
// moments however late it handles them (see ownStamp in app/web/main.cpp). Kinds: 0 finger down,
// 1 finger up, 2 mouse down, 3 mouse up.
Module['giraInput'] = {};
(function() {
  function note(kind, id, stamp) {
    var key = kind + ':' + id, queue = Module['giraInput'][key] || (Module['giraInput'][key] = []);
    queue.push(stamp);
    if (queue.length > 64) queue.shift();  // never taken: SDL did not queue those
  }
  function onCanvas(e) { return e.target === Module['canvas']; }
  // The first gesture starts the sound: the audio context that SDL opened waits (suspended, as
  // browsers keep pages quiet until the player acts) and is resumed within the gesture itself.
  function startSound() {
    var sdl = Module['SDL2'], context = sdl && sdl.audioContext;
    if (context && context.state !== 'running') context.resume();
  }
  var options = {capture: true, passive: true};
  addEventListener('touchstart', function(e) {
    startSound();
    if (!onCanvas(e)) return;
    for (var i = 0; i < e.changedTouches.length; ++i) note(0, e.changedTouches[i].identifier, e.timeStamp);
  }, options);
  ['touchend', 'touchcancel'].forEach(function(type) {
    addEventListener(type, function(e) {
      startSound();
      if (!onCanvas(e)) return;
      for (var i = 0; i < e.changedTouches.length; ++i) note(1, e.changedTouches[i].identifier, e.timeStamp);
    }, options);
  });
  addEventListener('mousedown', function(e) {
    startSound();
    if (onCanvas(e) && e.button === 0) note(2, 0, e.timeStamp);
  }, options);
  addEventListener('mouseup', function(e) {
    if (onCanvas(e) && e.button === 0) note(3, 0, e.timeStamp);
  }, options);
  addEventListener('keydown', startSound, options);
})();
