// The player's data folder in the browser: /data lives in IndexedDB. It is read in before the game
// starts, and written back whenever the preference store commits (the game calls
// Module.cupfulPersist after each commit), so a setting made just before the tab is closed is kept.
// Copies never overlap: a request made while one runs starts another when it ends.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('cupful-data');
  FS.syncfs(true, function (err) {
    if (err) console.error('cupful: the saved data could not be read: ' + err);
    removeRunDependency('cupful-data');
  });
});

(function () {
  var running = false;
  var again = false;
  Module['cupfulSaves'] = 0;  // copies finished, for tests and the page
  function copy() {
    running = true;
    FS.syncfs(false, function (err) {
      running = false;
      if (err) console.error('cupful: the data could not be saved: ' + err);
      else Module['cupfulSaves']++;
      if (again) {
        again = false;
        copy();
      }
    });
  }
  // Called from inside a commit: the copy starts once the game's code has returned, when the
  // database file is whole again.
  Module['cupfulPersist'] = function () {
    if (running) {
      again = true;
      return;
    }
    running = true;
    setTimeout(copy, 0);
  };
})();
