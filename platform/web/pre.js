// Runs inside the module before main: the saved-data folder lives in IndexedDB. It is read
// back before the game starts and written out whenever a file in it changed after a frame.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var dir = '/data';
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  addRunDependency('kickrun-data');
  FS.syncfs(true, function (err) {
    if (err) console.error('kickrun: saved data could not be read: ' + err);
    stored = signature();
    removeRunDependency('kickrun-data');
  });

  // What the folder holds now: every file's size and change time.
  function signature() {
    var sig = '';
    try {
      FS.readdir(dir).forEach(function (name) {
        if (name === '.' || name === '..') return;
        var st = FS.stat(dir + '/' + name);
        sig += name + ':' + st.size + ':' + st.mtime.getTime() + ';';
      });
    } catch (e) {}
    return sig;
  }
  var stored = signature(), busy = false, again = false;
  function flush() {
    if (busy) { again = true; return; }
    var sig = signature();
    if (sig === stored) return;
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) console.error('kickrun: saved data could not be written: ' + err);
      else stored = sig;
      if (again) { again = false; flush(); }
    });
  }
  Module.kickrunFlush = flush;
  // True once everything the game wrote is in IndexedDB.
  Module.kickrunSaved = function () { return !busy && signature() === stored; };
  // A run without a window loop (the autoplay hook) ends here.
  Module.postRun = Module.postRun || [];
  Module.postRun.push(flush);
  Module.kickrunFrame = function () {
    flush();
    if (Module.onFrame) Module.onFrame();
  };
});
