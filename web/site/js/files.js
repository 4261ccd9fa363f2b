// Choosing and saving files: the File System Access API's pickers where the
// browser has them, else a file input and a download.

const svoType = { description: 'Servo config file(*.svo)', accept: { 'application/octet-stream': ['.svo'] } };
const sfwType = { description: 'Servo firewire file(*.sfw)', accept: { 'application/octet-stream': ['.sfw'] } };
export const kinds = { svo: { type: svoType, input: 'fileOpen' }, sfw: { type: sfwType, input: 'filePackage' } };

function cancelled(error) { return error?.name === 'AbortError'; }

// Resolves to {name, size, bytes()}, or null when the user cancels; the
// file is read only when bytes() is called, once its size is found right.
export async function chooseFile(kind) {
  const { type, input } = kinds[kind];
  let file;
  if (window.showOpenFilePicker) {
    try {
      const [handle] = await window.showOpenFilePicker({ types: [type], excludeAcceptAllOption: false, id: 'servoprog-' + kind });
      file = await handle.getFile();
    } catch (error) {
      if (cancelled(error)) return null;
      throw error;
    }
  } else {
    const field = document.getElementById(input);
    field.value = '';
    file = await new Promise((resolve) => {
      field.onchange = () => resolve(field.files[0] ?? null);
      field.oncancel = () => resolve(null);
      field.click();
    });
  }
  return file && { name: file.name, size: file.size, bytes: async () => new Uint8Array(await file.arrayBuffer()) };
}

// Saves `bytes` under a name the user picks; resolves to the name, or null
// when the user cancels. Without a save picker the browser downloads it.
export async function saveFile(suggestedName, bytes) {
  if (window.showSaveFilePicker) {
    let handle;
    try {
      handle = await window.showSaveFilePicker({ suggestedName, types: [svoType], id: 'servoprog-svo' });
    } catch (error) {
      if (cancelled(error)) return null;
      throw error;
    }
    // The writable stream replaces the file only when it is closed whole.
    const stream = await handle.createWritable();
    await stream.write(bytes);
    await stream.close();
    return handle.name;
  }
  download(suggestedName, bytes);
  return suggestedName;
}

export function download(name, bytes) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = Object.assign(document.createElement('a'), { href: url, download: name });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}
