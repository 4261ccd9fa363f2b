// Stand-ins for the File System Access pickers, installed before the
// page's scripts: the test names the file the open picker gives
// (window.nextFile = {name, bytes}) and finds what the save picker wrote in
// window.savedFiles. A picker with no file given is cancelled, as a user
// closing it. A file given by its size alone ({name, size}) stands for one
// too large to make here: reading it counts in window.filesRead and fails.
export function stubPickers() {
  window.savedFiles = [];
  window.nextFile = null;
  window.filesRead = 0;
  const sizeAlone = ({ name, size }) => ({
    name,
    size,
    arrayBuffer: async () => {
      window.filesRead += 1;
      throw new RangeError('Array buffer allocation failed');
    },
  });
  window.showOpenFilePicker = async () => {
    const file = window.nextFile;
    window.nextFile = null;
    if (!file) throw new DOMException('The user aborted a request.', 'AbortError');
    return [{ getFile: async () => (file.bytes ? new File([new Uint8Array(file.bytes)], file.name) : sizeAlone(file)) }];
  };
  window.showSaveFilePicker = async ({ suggestedName }) => ({
    name: suggestedName,
    createWritable: async () => {
      const parts = [];
      return {
        write: async (bytes) => { parts.push(...new Uint8Array(bytes)); },
        close: async () => { window.savedFiles.push({ name: suggestedName, bytes: parts }); },
      };
    },
  });
}

// The browsers without these pickers: a file input and a download.
export function withoutPickers() {
  delete window.showOpenFilePicker;
  delete window.showSaveFilePicker;
}
