'use strict';

// Web share page: waits until the device's user lets this browser in, then lists the shared
// files as download links. Every text from the device (alias, file names) is set as plain text.
(() => {
  const sessionKey = 'webShareSessionId';
  const fallbackTexts = { waiting: 'Waiting...', rejected: 'Rejected', files: 'Files', fileName: 'Name', size: 'Size' };
  const byId = (id) => document.getElementById(id);

  function formatSize(bytes) {
    const units = ['B', 'KB', 'MB', 'GB', 'TB'];
    let value = Number(bytes) || 0;
    let unit = 0;
    while (value >= 1024 && unit < units.length - 1) {
      value /= 1024;
      unit += 1;
    }
    return (unit === 0 ? String(value) : value.toFixed(1)) + ' ' + units[unit];
  }

  async function loadTexts() {
    try {
      const response = await fetch('/i18n.json', { cache: 'no-store' });
      if (!response.ok) return fallbackTexts;
      return Object.assign({}, fallbackTexts, await response.json());
    } catch (e) {
      return fallbackTexts;
    }
  }

  function showStatus(text, rejected) {
    byId('spinner').hidden = rejected;
    const status = byId('status');
    status.textContent = text;
    status.classList.toggle('rejected', rejected);
    byId('waiting-card').hidden = false;
    byId('files-card').hidden = true;
  }

  function showFiles(texts, answer) {
    const alias = answer.info && typeof answer.info.alias === 'string' ? answer.info.alias : '';
    if (alias) {
      byId('alias').textContent = alias;
      document.title = alias;
    }
    byId('files-title').textContent = texts.files;
    byId('name-header').textContent = texts.fileName;
    byId('size-header').textContent = texts.size;

    const list = byId('file-list');
    list.replaceChildren();
    for (const [fileId, file] of Object.entries(answer.files || {})) {
      const row = document.createElement('tr');
      const name = document.createElement('td');
      name.className = 'name';
      const link = document.createElement('a');
      link.href = '/api/parcelnet/v2/download?' +
        new URLSearchParams({ sessionId: answer.sessionId, fileId: fileId }).toString();
      link.textContent = String(file.fileName);
      name.appendChild(link);
      const size = document.createElement('td');
      size.className = 'size';
      size.textContent = formatSize(file.size);
      row.append(name, size);
      list.appendChild(row);
    }
    byId('waiting-card').hidden = true;
    byId('files-card').hidden = false;
  }

  async function start() {
    const texts = await loadTexts();
    showStatus(texts.waiting, false);

    const known = sessionStorage.getItem(sessionKey);
    const query = known ? '?' + new URLSearchParams({ sessionId: known }).toString() : '';
    let response;
    try {
      response = await fetch('/api/parcelnet/v2/prepare-download' + query, { method: 'POST', cache: 'no-store' });
    } catch (e) {
      showStatus(texts.rejected, true);
      return;
    }
    if (!response.ok) {
      sessionStorage.removeItem(sessionKey);
      showStatus(texts.rejected, true);
      return;
    }
    const answer = await response.json();
    sessionStorage.setItem(sessionKey, answer.sessionId);
    showFiles(texts, answer);
  }

  start();
})();
