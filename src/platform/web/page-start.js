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
