// The player's data folder in the browser: /data lives in IndexedDB. It is read in before the game
// starts, and written back whenever the preference store commits (the game calls
// Module.cupfulPersist after each commit), so a setting made just before the tab is killed is
// kept; also when the page is hidden or left, for files written without a commit.
//
// A write-back puts the files changed since the last one into IndexedDB in a single transaction,
// started in the same task as the commit. (A full FS.syncfs first reads back what the database
// holds, one request after another; on a busy page each waits for a frame, and the copy takes
// several frames.) What the database holds is known from the read at start and the writes since.
// Copies never overlap: a request made while one runs starts another when it ends.
Module['preRun'] = Module['preRun'] || [];
Module['cupfulSaves'] = 0;  // copies finished, for tests and the page

(function () {
  var stored = null;  // path -> modification time (ms) of each entry IndexedDB holds; null: unknown
  var running = false;
  var again = false;

  function localEntries() {
    var entries = null;
    IDBFS.getLocalSet(FS.lookupPath('/data').node.mount, function (err, set) {
      if (err) throw err;
      entries = {};
      for (var p in set.entries) entries[p] = set.entries[p]['timestamp'].getTime();
    });
    return entries;  // getLocalSet answers at once
  }

  function finished(err) {
    running = false;
    if (err) {
      console.error('cupful: the data could not be saved: ' + err);
      stored = null;  // the next copy compares with the database itself
    } else Module['cupfulSaves']++;
    if (again) {
      again = false;
      copy();
    }
  }

  function copy() {
    running = true;
    if (stored === null) {
      FS.syncfs(false, function (err) {
        if (!err) stored = localEntries();
        finished(err);
      });
      return;
    }
    var local = localEntries();
    var put = Object.keys(local).filter(function (p) { return stored[p] !== local[p]; }).sort();
    var gone = Object.keys(stored).filter(function (p) { return !(p in local); }).sort().reverse();
    if (!put.length && !gone.length) {
      running = false;
      if (again) {
        again = false;
        copy();
      }
      return;
    }
    IDBFS.getDB('/data', function (err, db) {  // opened by the read at start: answers at once
      if (err) return finished(err);
      var tx;
      try {
        tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
        var store = tx.objectStore(IDBFS.DB_STORE_NAME);
        put.forEach(function (p) {
          IDBFS.loadLocalEntry(p, function (e, entry) {
            if (e) throw e;
            store.put(entry, p);
          });
        });
        gone.forEach(function (p) { store.delete(p); });
      } catch (e) {
        if (tx) tx.abort();
        return finished(e);
      }
      tx.oncomplete = function () {
        put.forEach(function (p) { stored[p] = local[p]; });
        gone.forEach(function (p) { delete stored[p]; });
        finished(null);
      };
      tx.onabort = function () { finished(tx.error || 'the transaction was aborted'); };
    });
  }

  function request() {
    if (running) {
      again = true;
      return;
    }
    copy();
  }

  Module['preRun'].push(function () {
    FS.mkdir('/data');
    FS.mount(IDBFS, {}, '/data');
    addRunDependency('cupful-data');
    FS.syncfs(true, function (err) {
      if (err) console.error('cupful: the saved data could not be read: ' + err);
      else stored = localEntries();
      removeRunDependency('cupful-data');
    });
  });

  // Called from inside a commit: the copy starts once the game's code has returned, when the
  // database file is whole again, still within the same task.
  Module['cupfulPersist'] = function () {
    queueMicrotask(request);
  };

  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden' && Module['calledRun']) request();
  });
  window.addEventListener('pagehide', function () {
    if (Module['calledRun']) request();
  });
})();
